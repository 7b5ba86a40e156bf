#include "common/ups_protocol.h"

#include <cstdio>
#include <cstring>

void ups_access_codes_default(ups_access_codes& codes) {
    std::strcpy(codes.parameter_code, "5173");
    std::strcpy(codes.off_code, "853");
}

void ups_parameter_probe_text(const ups_access_codes& codes, char* out, int size) {
    std::snprintf(out, size_t(size), "PW%s\rPR 79 1\rPW\r", codes.parameter_code);
}

void ups_clock_set_text(const ups_access_codes& codes, int month, int day, int hour, int minute, char* out,
                        int size) {
    std::snprintf(out, size_t(size), "PW%s\rPR 10 %02d%02d\rPR 0 %02d%02d\rPW\r", codes.parameter_code, month, day,
                  hour, minute);
}

void ups_off_text(const ups_access_codes& codes, int seconds, int option_a, char* out, int size) {
    std::snprintf(out, size_t(size), "PW%s\rOFF %d%s", codes.off_code, seconds, option_a ? " A\rPW\r" : "\rPW\r");
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 87;
    return c - 55;
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool is_frame_character(char c) { return is_hex_digit(c) || c == '-'; }

bool status_frame_valid(const char* frame) {
    // hex_digit turns any character into a number, so a frame damaged on the
    // line could still add up: every character must be one a UPS sends, a digit
    // or the sign of a reading below zero ("-005" degrees), whose pair values
    // take part in the sum like any other.
    int sum = 0;
    for (int i = 0; i < status_frame_length; i += 2) {
        if (!is_frame_character(frame[i]) || !is_frame_character(frame[i + 1])) return false;
        sum += 16 * hex_digit(frame[i]) + hex_digit(frame[i + 1]);
    }
    return sum % 256 == 0;
}

int frame_hex(const char* frame, int at, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) v = v * 16 + hex_digit(frame[at + i]);
    return v;
}

int record_decimal(const char* p, int n) {
    while (n > 0 && *p == ' ') {
        ++p;
        --n;
    }
    int v = 0;
    for (; n > 0 && *p >= '0' && *p <= '9'; --n) v = v * 10 + (*p++ - '0');
    return v;
}

int frame_decimal(const char* frame, int at, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) v = v * 10 + (frame[at + i] - '0');
    return v;
}

namespace {
constexpr int load_value_bound = 99999;

int leading_decimal(const char* p) {
    while (*p == ' ') ++p;
    // A garbled answer may hold any number of digits: the value stops growing
    // at a bound no load reaches, instead of overflowing.
    int v = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (v < load_value_bound) v = v * 10 + (*p - '0');
    return v < load_value_bound ? v : load_value_bound;
}
}  // namespace

int load_after_percent(const char* text) {
    const char* percent = std::strchr(text, '%');
    return percent ? leading_decimal(percent + 1) : -1;
}

int load_at_start(const char* text) { return leading_decimal(text); }

bool load_chars_are_a_number(const char load[3]) {
    // Blanks may lead; then digits to the end, at least one.
    int i = 0;
    while (i < 3 && load[i] == ' ') ++i;
    if (i == 3) return false;
    for (; i < 3; ++i)
        if (load[i] < '0' || load[i] > '9') return false;
    return true;
}

bool resident_load_chars(const char* answer, int length, char out[3]) {
    int end = length < 170 ? length : 170;
    for (int i = 70; i < end; ++i) {
        if (answer[i] != '%') continue;
        if (i + 5 > length) return false;
        std::memcpy(out, answer + i + 2, 3);
        // The load lies outside the frame's sum: noise on it is seen only here.
        return load_chars_are_a_number(out);
    }
    return false;
}

bool resident_status_record(const char* answer, int length, char record[resident_record_length + 1]) {
    record[0] = 0;
    char load[3];
    if (length <= 114 || !status_frame_valid(answer + 4) || !resident_load_chars(answer, length, load)) return false;
    std::memcpy(record, answer + 4, 10);
    std::memcpy(record + 10, answer + 20, 16);
    std::memcpy(record + 26, answer + 54, 4);
    std::memcpy(record + 30, answer + 62, 8);
    std::memcpy(record + 38, load, 3);
    record[resident_record_length] = 0;
    // A NUL inside the copied characters makes the record short: not taken.
    if (std::strlen(record) != size_t(resident_record_length)) {
        record[0] = 0;
        return false;
    }
    return true;
}
