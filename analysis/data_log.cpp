#include "analysis/data_log.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "pc/crt/crt.h"

namespace gridward {

namespace {

constexpr int sample_bytes = int(sizeof(analysis_sample));

// Four characters of digits write at most 9999 and at least -999; anything
// else a field gives (an exponent, "inf", "nan") is not a reading.
double reading(double v) { return std::isfinite(v) && v >= -999.0 && v <= 9999.0 ? v : 0.0; }

int16_t truncated(double v) { return int16_t(std::trunc(v)); }

int fail(data_log_reader& log, int result) {
    if (log.file) crt::fclose(log.file);
    log.file = nullptr;
    release_samples(log.table);
    return result;
}

}  // namespace

analysis_sample sample_at(const sample_table& table, int index) {
    analysis_sample s{};
    crt::movedata_from(&s, pc::far_ptr{table.segment, uint16_t(index * sample_bytes)}, uint16_t(sample_bytes));
    return s;
}

void put_sample(const sample_table& table, int index, const analysis_sample& sample) {
    crt::movedata_to(pc::far_ptr{table.segment, uint16_t(index * sample_bytes)}, &sample, uint16_t(sample_bytes));
}

const char* data_log_message(int result) {
    switch (result) {
    case data_log_not_found: return "Data file not found.";
    case data_log_damaged: return "Data file invalid or damaged.";
    case data_log_no_memory: return "Insufficient memory.";
    case data_log_bad_version: return "Invalid data file version.";
    default: return "";
    }
}

int check_data_log_length(long length) {
    if (length < data_header_length || (length - data_header_length) % data_record_length != 0)
        return data_log_damaged;
    return data_log_ok;
}

int check_data_log_start(const uint8_t* bytes, long n, uint16_t& hours) {
    if (n < 2) return data_log_damaged;
    if (uint16_t(bytes[0] | bytes[1] << 8) != data_log_version) return data_log_bad_version;
    if (n < data_header_length) return data_log_damaged;
    hours = uint16_t(bytes[2] | bytes[3] << 8);
    if (n < data_header_length + data_record_length) return data_log_damaged;
    return data_log_ok;
}

void start_timeline(data_log_timeline& line, const kit_time_stamp& first) {
    line.reference = first;
    line.year = 0;
}

int32_t place_on_timeline(data_log_timeline& line, kit_time_stamp& stamp) {
    stamp.year = line.year;
    int32_t seconds = kit_calendar_difference(&line.reference, &stamp);
    if (seconds < 0) {
        stamp.year = ++line.year;
        seconds = kit_calendar_difference(&line.reference, &stamp);
    }
    return seconds;
}

int open_data_log(const char* path, data_log_reader& log) {
    log = data_log_reader{};
    // Opened for writing too, as gwlog's file always is: a read-only log is refused.
    log.file = crt::fopen(path, "r+b");
    if (!log.file) return data_log_not_found;
    long length = crt::filelength(log.file->handle);
    if (check_data_log_length(length) != data_log_ok) return fail(log, data_log_damaged);
    log.records = int((length - data_header_length) / data_record_length);
    // A longer log is read up to what one segment holds.
    int capacity = log.records < max_samples ? log.records : max_samples;
    uint16_t segment = 0;
    if (crt::allocmem(uint16_t(capacity * sample_bytes / 16 + 1), &segment) != -1)
        return fail(log, data_log_no_memory);
    log.table = sample_table{segment, capacity};
    uint8_t start[data_header_length + data_record_length];
    long n = long(crt::fread(start, 1, sizeof start, log.file));
    if (int result = check_data_log_start(start, n, log.hours); result != data_log_ok) return fail(log, result);
    std::memcpy(log.first, start + data_header_length, data_record_length);
    return data_log_ok;
}

int convert_record(const char* record, analysis_sample& sample, kit_time_stamp& stamp) {
    // Each field is read from its own characters, so one that stops short (a
    // hexadecimal digit of the alarm word, a letter) costs only itself.
    auto field = [record](int at, int width, const char* conversion, void* out) {
        char text[8] = {};
        std::memcpy(text, record + at, size_t(width));
        return std::sscanf(text, conversion, out) == 1 ? 1 : 0;
    };
    // gwlog writes digits only: those need no scanner (the same values, quickly).
    auto digits = [record](int at, int width, long& value) {
        value = 0;
        for (int i = at; i < at + width; ++i) {
            if (record[i] < '0' || record[i] > '9') return false;
            value = value * 10 + (record[i] - '0');
        }
        return true;
    };
    auto whole = [&](int at, int width, int* out) {
        long v;
        if (!digits(at, width, v)) return field(at, width, width == 2 ? "%2d" : "%4d", out);
        *out = int(v);
        return 1;
    };
    auto real = [&](int at, int width, double* out) {
        long v;
        if (!digits(at, width, v)) return field(at, width, width == 3 ? "%3lf" : "%4lf", out);
        *out = double(v);
        return 1;
    };
    int month = 0, day = 0, hour = 0, minute = 0, second = 0, battery = 0;
    double ac_in = 0, ac_out = 0, celsius = 0, load = 0;
    int stamp_fields = whole(0, 2, &month) + whole(2, 2, &day) + whole(4, 2, &hour) + whole(6, 2, &minute) +
                       whole(8, 2, &second);
    real(18, 4, &ac_in);
    real(22, 4, &ac_out);
    whole(26, 4, &battery);
    real(34, 4, &celsius);
    real(38, 3, &load);
    stamp = kit_time_stamp{0, month - 1, day, hour, minute, second};
    sample = analysis_sample{};
    sample.ac_in = reading(ac_in);
    sample.ac_out = reading(ac_out);
    sample.battery = battery / 10.0;
    sample.load = reading(load);
    // Kept in Celsius here; the caller converts it to the unit.
    sample.temperature = reading(celsius);
    return stamp_fields == 5;
}

int16_t converted_temperature(double celsius, char unit) {
    int16_t t = truncated(reading(celsius));
    if (unit == 'C') return t;
    return int16_t(int16_t(uint16_t(t) * 9u) / 5 + 32);
}

void format_analysis_title(int hours, char* out, int size) {
    if (hours % 24 == 0) std::snprintf(out, size_t(size), "%d Day Analysis", hours / 24);
    else std::snprintf(out, size_t(size), "%d Hour Analysis", hours);
}

void read_samples(data_log_reader& log, char temp_unit, analysis_summary& summary) {
    analysis_sample s;
    kit_time_stamp first, stamp;
    convert_record(log.first, s, first);
    data_log_timeline timeline;
    start_timeline(timeline, first);
    s.time_s = 0;
    s.temperature = converted_temperature(s.temperature, temp_unit);
    put_sample(log.table, 0, s);

    summary = analysis_summary{};
    summary.period_s = log.hours * 3600.0;
    summary.ac_in_top = truncated(s.ac_in);
    summary.ac_out_top = truncated(s.ac_out);
    summary.battery_top = s.battery;
    summary.temp_unit = temp_unit;
    summary.temp_top = temp_unit == 'C' ? 70 : 158;
    summary.temp_bottom = temp_unit == 'C' ? 0 : 32;
    summary.load_top = 125;
    summary.sample_count = 1;

    char record[data_record_length];
    while (summary.sample_count < log.table.capacity &&
           crt::fread(record, 1, data_record_length, log.file) == size_t(data_record_length)) {
        // A record without a time stamp has no place on the time axis, and
        // would turn the year for every record after it.
        if (!convert_record(record, s, stamp)) continue;
        s.time_s = place_on_timeline(timeline, stamp);
        if (truncated(s.ac_in) > summary.ac_in_top) summary.ac_in_top = truncated(s.ac_in);
        if (truncated(s.ac_out) > summary.ac_out_top) summary.ac_out_top = truncated(s.ac_out);
        if (s.battery > summary.battery_top) summary.battery_top = s.battery;
        s.temperature = converted_temperature(s.temperature, temp_unit);
        if (s.temperature > summary.temp_top) summary.temp_top = int16_t(s.temperature);
        if (truncated(s.load) > summary.load_top) summary.load_top = truncated(s.load);
        put_sample(log.table, summary.sample_count, s);
        ++summary.sample_count;
    }
    crt::fclose(log.file);
    log.file = nullptr;
    std::snprintf(summary.status_text, sizeof summary.status_text, "%s", "NORMAL");
}

void release_samples(sample_table& table) {
    if (table.segment) crt::freemem(table.segment);
    table = sample_table{};
}

}  // namespace gridward
