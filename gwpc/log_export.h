#pragma once
// gwpc --export: one of gwlog's logs in the drive's program directory, written
// for the host's own tools as CSV with a header line (RFC 4180: CR LF, fields with
// a comma, a quote or a line end quoted) or as JSON Lines (one object a line).
//
// The data log's records are read as gridward's analysis reads them (its checks
// and messages, its field rules, its skip of a record without a time stamp, its
// turn of the year), every record of the file; the columns gwlog's own fields
// give (runtime, inverter, alarm word) as gwlog reads them. The records carry no
// year: the file's own date stamp gives the last one's, and each turn of the
// year counts back from it. The event log's lines are its time stamps and texts.
#include <cstdio>
#include <string>
#include <vector>

namespace gwpc {

enum class export_kind { data, saved, events };
enum class export_format { csv, json };

// One value of a row: a number or a text as written, a yes or no, texts, or none.
struct export_value {
    enum class kind { number, text, flag, texts, none };
    kind type = kind::none;
    std::string text;
    std::vector<std::string> texts;
    bool yes = false;
};

struct export_table {
    std::vector<std::string> columns;
    std::vector<std::vector<export_value>> rows;
};

// The columns of the data log.
const std::vector<std::string>& data_columns();

// The rows of a data log file's bytes, its date stamp the year, month (1-12),
// day, hour, minute and second of its last change. 0 (data_log_ok) with
// `skipped` the records without a time stamp, or the analysis's failure.
int data_log_rows(const std::string& bytes, const int file_stamp[6], export_table& out, int& skipped);
// The rows of an event log's bytes; `skipped` the lines that are not gwlog's.
void event_log_rows(const std::string& bytes, export_table& out, int& skipped);

// The table as CSV or JSON Lines, texts from code page 437 as UTF-8.
std::string export_text(const export_table& table, export_format format);

// The whole --export: reads the log of the drive at `drive_dir`, writes it to
// `out` and says what is to be said on `err`. The exit status: 0; 1 for a log
// that cannot be read or written out; 2 for a drive that is not there.
int export_log(const std::string& drive_dir, export_kind what, export_format format, std::FILE* out,
               std::FILE* err);

}  // namespace gwpc
