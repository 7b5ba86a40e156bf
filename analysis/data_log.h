#pragma once
// The data log in memory: GW_DAT.TXT or GW_DAT.SAV read into a table of samples
// held in one DOS block, and the summary (scales, period, unit) the graphs draw
// from. The log is a 4-byte header (version word, monitoring hours) and records
// of 41 characters that gwlog takes from checksum-verified UPS answers.
#include <cstdint>

#include "pc/crt/stdio.h"
#include "pc/kit/kit_calendar.h"

namespace gridward {

constexpr uint16_t data_log_version = 282;
constexpr int data_record_length = 41;
constexpr int data_header_length = 4;
// Samples are 48 bytes and the table lives in one segment of 64 KiB.
constexpr int max_samples = 1365;

// One record of the log, in the order the table stores it.
struct analysis_sample {
    double time_s;       // seconds since the first record's time stamp
    double ac_in;        // volts
    double ac_out;       // volts
    double battery;      // volts
    double load;         // percent
    double temperature;  // whole degrees in the configured unit
};
static_assert(sizeof(analysis_sample) == 48);

// The samples of one log in a DOS block of `capacity` samples.
struct sample_table {
    uint16_t segment = 0;  // 0: no block
    int capacity = 0;
};

analysis_sample sample_at(const sample_table& table, int index);
void put_sample(const sample_table& table, int index, const analysis_sample& sample);

struct analysis_summary {
    int16_t sample_count = 0;
    double period_s = 0;  // the header's monitoring hours x 3600
    int16_t ac_in_top = 0, ac_in_bottom = 0;
    int16_t ac_out_top = 0, ac_out_bottom = 0;
    double battery_top = 0, battery_bottom = 0;
    char temp_unit = 'C';
    int16_t temp_top = 0, temp_bottom = 0;
    int16_t load_top = 0, load_bottom = 0;
    char status_text[16] = {};
};

// What opening a log found; data_log_message gives each failure its text.
enum data_log_result {
    data_log_ok,
    data_log_not_found,
    data_log_damaged,
    data_log_no_memory,
    data_log_bad_version,
};
const char* data_log_message(int result);

// A log opened and checked, its first record read, the table's block taken.
struct data_log_reader {
    crt::FILE* file = nullptr;
    sample_table table;
    uint16_t hours = 0;
    int records = 0;  // whole records in the file
    char first[data_record_length] = {};
};

// Opens and checks the log at `path`, takes the table's block and reads the
// header and the first record. data_log_ok, or the failure with nothing held.
int open_data_log(const char* path, data_log_reader& log);

// The checks of a log, in the order the loader makes them, for a reader that has
// its bytes otherwise (the export from the host's side). The length first:
// data_log_ok or data_log_damaged.
int check_data_log_length(long length);
// Then the header and the first record, from the `n` bytes at the log's start:
// data_log_ok with the monitoring hours, data_log_damaged or data_log_bad_version.
int check_data_log_start(const uint8_t* bytes, long n, uint16_t& hours);

// Where the records stand on the time axis. They carry no year: the first one's
// time stamp is the reference (year 0), and a stamp that comes before it has
// passed a New Year, as have all the records after it.
struct data_log_timeline {
    kit_time_stamp reference{};
    int year = 0;  // the year number the records have reached
};
// The first record's stamp is the reference.
void start_timeline(data_log_timeline& line, const kit_time_stamp& first);
// A later record's stamp, given the year number it stands in: its seconds from
// the reference.
int32_t place_on_timeline(data_log_timeline& line, kit_time_stamp& stamp);
// Converts every record into the table (the first one already read, then the
// rest while whole records come, up to the table's size), fills `summary` and
// closes the file. The block stays taken until release_samples.
void read_samples(data_log_reader& log, char temp_unit, analysis_summary& summary);
void release_samples(sample_table& table);

// One record through the log's conversions, each field read from its own
// characters with the C library's formatted-input rules (%2d for the five fields
// of the time stamp, %4lf for the AC volts and the temperature, %4d for the
// battery's tenths, %3lf for the load): a field that does not convert is 0, and
// so is a number no reading can be (not finite, or beyond what four characters
// of digits write). The time stamp gets month 0-11 and year 0. 1 when the time
// stamp converted whole.
int convert_record(const char* record, analysis_sample& sample, kit_time_stamp& stamp);
// A Celsius reading in the unit: truncated, and for 'F' scaled in 16-bit
// integer arithmetic (25 gives 77, 26 gives 78).
int16_t converted_temperature(double celsius, char unit);
// "%d Day Analysis" when the hours are whole days, else "%d Hour Analysis".
void format_analysis_title(int hours, char* out, int size);

}  // namespace gridward
