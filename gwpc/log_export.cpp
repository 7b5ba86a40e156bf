/*
 * Turns gwlog's files on drive C: into CSV or JSON Lines for a host stream. export_log reads the
 * whole file through the DOS drive. data_log_rows or event_log_rows then makes its bytes an
 * export_table, and export_text renders that table in either format. Rows hold typed values
 * without names, so a value belongs to its column by position alone. Text stays in the PC's code
 * page until it is rendered, where it becomes UTF-8. Messages go to the error stream, so the
 * output carries nothing but the export.
 */
#include "gwpc/log_export.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "analysis/data_log.h"
#include "common/file_names.h"
#include "common/ups_protocol.h"
#include "common/ups_types.h"
#include "gwpc/programs.h"
#include "pc/dos/drive.h"
#include "pc/front/cp437.h"
#include "watch/event_log_watch.h"

namespace gwpc {

namespace {

using gridward::data_header_length;
using gridward::data_record_length;

// Ten significant digits hide binary rounding noise and drop trailing zeros: 230.0 prints as 230,
// 27.1 as 27.1.
export_value number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", v);
    return {export_value::kind::number, text};
}
export_value number(int v) { return {export_value::kind::number, std::to_string(v)}; }
export_value text(std::string t) { return {export_value::kind::text, std::move(t)}; }
export_value flag(bool yes) { return {export_value::kind::flag, {}, {}, yes}; }

// A calendar time from broken-down fields, months and days beyond their ends
// counted on as the analysis's calendar counts them.
std::time_t calendar_time(int year, int month0, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month0;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // timegm reads the fields as UTC, so the host's time zone and summer time cannot shift a
    // logged time. It also carries overflowing fields: 30 February 2025 becomes 2 March.
    return timegm(&t);
}

// The inverse of calendar_time, also in UTC, so the clock time in the log comes out unchanged. No
// zone is written, since the log names none.
std::string iso_time(std::time_t when) {
    std::tm t{};
    gmtime_r(&when, &t);
    char text[80];  // what any int could print
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

// gwlog's alarm bits by the texts the NUT server and the monitor give them,
// highest first; gwlog speaks to a type-0 UPS only.
std::vector<std::string> alarm_texts(int word) {
    std::vector<std::string> texts;
    // Word 0x8001 gives the text of bit 15, then that of bit 0; a zero word gives an empty list.
    for (int bit = 15; bit >= 0; --bit)
        if (word & (1 << bit)) texts.push_back(alarm_bit_text(0, bit));
    return texts;
}

// A record that has its place on the time axis.
struct placed {
    // Points into the bytes given to data_log_rows, so it holds only while that string lives
    // unchanged. No NUL ends the record; the next one follows directly.
    const char* record;
    gridward::analysis_sample sample;
    kit_time_stamp stamp;  // its year the timeline's year number
};

void append_text(std::string& out, const std::string& t) {
    // The bytes must be unsigned: as plain char, those from 0x80 up could be negative and pass for
    // ASCII.
    for (unsigned char c : t) {
        if (c < 0x80) out += char(c);
        else pc::append_utf8(out, pc::cp437_to_unicode(c));
    }
}

void append_csv_field(std::string& out, const std::string& field) {
    std::string utf8;
    append_text(utf8, field);
    // Only a comma, a quote or a line-end character calls for quotes. Inside them a quote is
    // doubled: a"b is written as "a""b".
    if (utf8.find_first_of(",\"\r\n") == std::string::npos) {
        out += utf8;
        return;
    }
    out += '"';
    for (char c : utf8) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void append_json_string(std::string& out, const std::string& t) {
    std::string utf8;
    append_text(utf8, t);
    out += '"';
    for (unsigned char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", c);
                out += esc;
            } else {
                out += char(c);
            }
        }
    }
    out += '"';
}

std::string joined(const std::vector<std::string>& texts) {
    std::string s;
    for (const std::string& t : texts) s += (s.empty() ? "" : ", ") + t;
    return s;
}

// The whole of a file of the drive; false when it cannot be read.
bool read_whole(const pc::dos::drive& drive, const std::string& path, std::string& out) {
    out.clear();
    std::string piece;
    uint64_t length = 0;
    constexpr size_t step = 1 << 20;
    do {
        // The bytes gathered so far are the next offset. An empty piece also ends the loop, so a
        // file that ends short of the reported length cannot keep it turning. A failure part-way
        // leaves the earlier pieces in `out`.
        if (drive.read_at(path, out.size(), step, piece, length) != pc::dos::err_none) return false;
        out += piece;
    } while (!piece.empty() && out.size() < length);
    return true;
}

void say(std::FILE* err, const std::string& line) { std::fprintf(err, "gwpc: %s\n", line.c_str()); }

}  // namespace

// The order here must match the values data_log_rows puts in a row: a column moved in one place
// only would mislabel its data.
const std::vector<std::string>& data_columns() {
    static const std::vector<std::string> columns{"time",         "ac_in_volts",   "ac_out_volts", "battery_volts",
                                                  "runtime_minutes", "temperature_c", "load_percent", "inverter_on",
                                                  "alarm_word",   "alarms"};
    return columns;
}

// Gives data_log_ok or the code of the check that refused the file; after a refusal `out` has its
// columns but no rows. `skipped` counts records without a usable time stamp.
int data_log_rows(const std::string& bytes, const int file_stamp[6], export_table& out, int& skipped) {
    out = export_table{data_columns(), {}};
    skipped = 0;
    if (int result = gridward::check_data_log_length(long(bytes.size())); result != gridward::data_log_ok)
        return result;
    uint16_t hours = 0;
    const auto* raw = reinterpret_cast<const uint8_t*>(bytes.data());
    if (int result = gridward::check_data_log_start(raw, long(bytes.size()), hours); result != gridward::data_log_ok)
        return result;

    // Every record through the analysis's conversion and onto its time axis.
    std::vector<placed> records;
    gridward::data_log_timeline timeline;
    // The subtraction is unsigned, so it needs a file no shorter than its header. The division
    // drops a tail shorter than a record.
    size_t count = (bytes.size() - data_header_length) / data_record_length;
    for (size_t i = 0; i < count; ++i) {
        placed p{bytes.data() + data_header_length + i * data_record_length, {}, {}};
        bool stamped = gridward::convert_record(p.record, p.sample, p.stamp) == 1;
        if (i == 0) {
            // The first record is the reference whatever its stamp holds.
            gridward::start_timeline(timeline, p.stamp);
        } else if (stamped) {
            gridward::place_on_timeline(timeline, p.stamp);
        }
        // Skipped only now, because an unstamped first record must still start the timeline. A
        // later one never reaches it, so it cannot upset the years of the records after it.
        if (!stamped) {
            ++skipped;
            continue;
        }
        records.push_back(p);
    }
    // Without this, records.back() below would be undefined. A log with no stamped record is still
    // a good one, with no rows.
    if (records.empty()) return gridward::data_log_ok;

    // The last record was written before the file's date stamp: in its year, or in
    // the one before when its day lies later in the year than the stamp's (a
    // day's grace for a UPS clock ahead of the PC's).
    const kit_time_stamp& last = records.back().stamp;
    // The file stamp counts months from 1, calendar_time and the records' stamps from 0.
    std::time_t changed = calendar_time(file_stamp[0], file_stamp[1] - 1, file_stamp[2], file_stamp[3], file_stamp[4],
                                        file_stamp[5]);
    int last_year = file_stamp[0];
    // With a file stamped 2025-01-01 00:10, a last record of 31 December would fall in December
    // 2025, far past the stamp plus a day (86400 seconds), so its year is 2024.
    if (calendar_time(last_year, last.month, last.day, last.hour, last.minute, last.second) > changed + 86400)
        --last_year;
    for (const placed& p : records) {
        const gridward::analysis_sample& s = p.sample;
        const kit_time_stamp& t = p.stamp;
        // The timeline's year numbers matter only by their difference: with the last record in
        // year 3 and 2024, one in year 1 is from 2022.
        int year = last_year - (last.year - t.year);
        // The mask keeps the word to 16 bits, so it prints as exactly four hex digits.
        int word = frame_hex(p.record, record_at::alarm_word, 4) & 0xFFFF;
        char word_text[8];
        std::snprintf(word_text, sizeof word_text, "%04X", unsigned(word));
        export_value alarms{export_value::kind::texts, {}, alarm_texts(word)};
        // In the order of data_columns. Runtime, inverter and alarm word come from the raw record,
        // not the converted sample; any inverter character but '0' counts as on.
        out.rows.push_back({
            text(iso_time(calendar_time(year, t.month, t.day, t.hour, t.minute, t.second))),
            number(s.ac_in),
            number(s.ac_out),
            number(s.battery),
            number(record_decimal(p.record + record_at::runtime, 4)),
            number(int(gridward::converted_temperature(s.temperature, 'C'))),
            number(s.load),
            flag(p.record[record_at::inverter] != '0'),
            text(word_text),
            alarms,
        });
    }
    return gridward::data_log_ok;
}

void event_log_rows(const std::string& bytes, export_table& out, int& skipped) {
    out = export_table{{"time", "text"}, {}};
    skipped = 0;
    for (size_t at = 0; at < bytes.size();) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(at, end - at);
        // For a last line without a line feed this lands one past the size, which ends the loop.
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // What an editor leaves at the end of a text file.
        if (line.empty() || line == "\x1A") continue;
        watch::logged_event e;
        // A line the watch's parser refuses, such as a user's note, is counted and left out; the
        // lines after it are still read.
        if (!watch::parse_event_line(line, e)) {
            ++skipped;
            continue;
        }
        out.rows.push_back({text(e.time), text(e.text)});
    }
}

std::string export_text(const export_table& table, export_format format) {
    std::string out;
    // CSV always has its heading line, even for an empty table; JSON Lines then gives an empty
    // string.
    if (format == export_format::csv) {
        for (size_t i = 0; i < table.columns.size(); ++i) {
            if (i) out += ',';
            append_csv_field(out, table.columns[i]);
        }
        out += "\r\n";
        for (const auto& row : table.rows) {
            for (size_t i = 0; i < row.size(); ++i) {
                if (i) out += ',';
                const export_value& v = row[i];
                switch (v.type) {
                case export_value::kind::flag: out += v.yes ? "1" : "0"; break;
                // Several alarms share one field, and the commas between them make
                // append_csv_field quote it.
                case export_value::kind::texts: append_csv_field(out, joined(v.texts)); break;
                case export_value::kind::none: break;
                default: append_csv_field(out, v.text);
                }
            }
            out += "\r\n";
        }
        return out;
    }
    for (const auto& row : table.rows) {
        out += '{';
        for (size_t i = 0; i < row.size(); ++i) {
            if (i) out += ", ";
            // The key is looked up by the value's position, so a row must not be longer than the
            // column list.
            append_json_string(out, table.columns[i]);
            out += ": ";
            const export_value& v = row[i];
            switch (v.type) {
            // Written bare, so the text must already be a valid JSON number.
            case export_value::kind::number: out += v.text; break;
            case export_value::kind::text: append_json_string(out, v.text); break;
            case export_value::kind::flag: out += v.yes ? "true" : "false"; break;
            case export_value::kind::texts:
                out += '[';
                for (size_t j = 0; j < v.texts.size(); ++j) {
                    if (j) out += ", ";
                    append_json_string(out, v.texts[j]);
                }
                out += ']';
                break;
            case export_value::kind::none: out += "null"; break;
            }
        }
        out += "}\n";
    }
    return out;
}

// Returns 2 when the drive's directory is missing, 1 when a data log cannot be read or is refused
// or the output fails, and 0 otherwise, skipped lines or records included.
int export_log(const std::string& drive_dir, export_kind what, export_format format, std::FILE* out,
               std::FILE* err) {
    struct stat st {};
    if (::stat(drive_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        say(err, "no drive C: at " + drive_dir + " (see --drive)");
        return 2;
    }
    pc::dos::drive drive(drive_dir);
    const char* name = what == export_kind::data    ? data_log_file_name
                       : what == export_kind::saved ? data_save_file_name
                                                    : event_log_file_name;
    std::string path = std::string(pc::gridward_directory) + "\\" + name;
    std::string shown = "C:" + path;
    std::string bytes;
    export_table table;
    int skipped = 0;
    // An event log that cannot be read is no failure: the message is given, and the export goes
    // on.
    if (what == export_kind::events) {
        // gwlog makes the file with its first event.
        if (!read_whole(drive, path, bytes)) say(err, shown + ": Power quality log file is empty.");
        event_log_rows(bytes, table, skipped);
        if (skipped) say(err, shown + ": " + std::to_string(skipped) + " lines skipped (not gwlog's)");
    } else {
        if (!read_whole(drive, path, bytes)) {
            say(err, shown + ": " + gridward::data_log_message(gridward::data_log_not_found));
            return 1;
        }
        std::vector<pc::dos::dir_entry> entries;
        // The first day DOS can express, kept when the listing does not give the file's entry.
        int stamp[6] = {1980, 1, 1, 0, 0, 0};
        if (drive.list(pc::gridward_directory, name, entries) == pc::dos::err_none && !entries.empty()) {
            uint16_t d = entries[0].dos_date, t = entries[0].dos_time;
            // DOS packs the date as 7 bits of years since 1980, 4 of month and 5 of day, and the
            // time in two-second steps: 0x5A21 and 0x0145 are 2025-01-01 00:10:10.
            int from_entry[6] = {1980 + (d >> 9), (d >> 5) & 15, d & 31, t >> 11, (t >> 5) & 63, (t & 31) * 2};
            std::memcpy(stamp, from_entry, sizeof stamp);
        }
        int result = data_log_rows(bytes, stamp, table, skipped);
        if (result != gridward::data_log_ok) {
            say(err, shown + ": " + gridward::data_log_message(result));
            return 1;
        }
        if (skipped) say(err, shown + ": " + std::to_string(skipped) + " records skipped (no time stamp)");
    }
    std::string text = export_text(table, format);
    // The flush is part of the check: a buffered write may seem whole and fail, as on a full disk,
    // only when it is flushed.
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) {
        say(err, std::string("cannot write the export: ") + std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace gwpc
