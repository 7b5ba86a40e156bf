#pragma once
// The UPS's command language as both programs speak it: every text they send,
// the status frame and its sum, the load answers. What differs between the two
// types is in their table (common/ups_types.h).
#include <cstdint>

// ---- command texts without access codes ----
constexpr char ups_wake_up[] = "\x08\x03\r";
constexpr char ups_echo_on[] = "E1\r";      // type 1: the type check's second probe
constexpr char ups_echo_off[] = "E0\r";
constexpr char ups_session_end_type1[] = "P999=\r";
constexpr char ups_access_end[] = "PW\r";   // also the end of a session with a type-0 UPS
constexpr char ups_load_query_d16[] = "D 16\r";
constexpr char ups_load_query_d22[] = "D 22\r";  // when "D 16" answers without "%"
constexpr char ups_load_query_type1[] = "D7?\r";
constexpr char ups_status_request[] = "F\r";

// ---- the access codes: settings of the system, sent in clear after "PW" ----
struct ups_access_codes {
    char parameter_code[5];  // four digits, for parameter writes
    char off_code[4];        // three digits, for the OFF command
};
void ups_access_codes_default(ups_access_codes& codes);

// "PW<code>\rPR 79 1\rPW\r": the type check's first probe and gwlog's greeting.
void ups_parameter_probe_text(const ups_access_codes& codes, char* out, int size);
// The clock set, in its five pieces joined: "PW<code>\rPR 10 MMDD\rPR 0 hhmm\rPW\r".
void ups_clock_set_text(const ups_access_codes& codes, int month, int day, int hour, int minute, char* out,
                        int size);
// "PW<code>\rOFF n\rPW\r", or with " A" before the last "\rPW\r".
void ups_off_text(const ups_access_codes& codes, int seconds, int option_a, char* out, int size);

// ---- the status frame: 80 characters, 40 hexadecimal pairs ----
constexpr int status_frame_length = 80;
namespace frame_at {
constexpr int month = 0, day = 2, hour = 4, minute = 6, second = 8;
constexpr int inverter = 17;      // "0": off, anything else: on
constexpr int alarm_word = 20;    // 4 hexadecimal digits
constexpr int volts_in = 24, volts_out = 28;  // 4 decimal digits each
constexpr int battery_volts = 50; // tenths of a volt, 4 digits
constexpr int runtime = 58;       // minutes, 4 digits
constexpr int temperature = 62;   // degrees Celsius, 4 digits, or "-" and 3 below zero
}  // namespace frame_at

int hex_digit(char c);
bool is_hex_digit(char c);  // 0-9, a-f, A-F
// What a frame may carry: a hexadecimal digit, or "-", the sign of a reading
// below zero (a temperature of "-005").
bool is_frame_character(char c);
// True when all 80 characters are frame characters and the 40 pair values
// (hex_digit of each, "-" too) sum to a multiple of 256.
bool status_frame_valid(const char* frame);
// The value of n characters read as hexadecimal digits (hex_digit of each).
int frame_hex(const char* frame, int at, int n);
// The value of n characters read as decimal digits.
int frame_decimal(const char* frame, int at, int n);

// ---- load answers ----
// gridward, type 0: the decimal integer after the first "%", leading blanks
// skipped; -1 when the text holds no "%".
int load_after_percent(const char* text);
// gridward, type 1: the decimal integer at the start, leading blanks skipped.
int load_at_start(const char* text);
// gwlog's poll answer: the three characters starting two positions after the
// first "%" found from position 70, among at most 100 characters. False when
// there is none.
// False too when the three characters are not a number (blanks, then digits).
bool resident_load_chars(const char* answer, int length, char out[3]);
bool load_chars_are_a_number(const char load[3]);

// gwlog's 41-character status record from its poll answer (the frame 4 in, the
// load after it), NUL-ended; false, with an empty record, when the answer is
// 114 characters or shorter, the frame fails its test or the load is no number.
constexpr int resident_record_length = 41;
// Where the record holds what it took from the frame and the load answer.
namespace record_at {
constexpr int clock = 0;          // month, day, hour, minute, second: 10 digits
constexpr int inverter = 11;      // "0": off
constexpr int alarm_word = 14;    // 4 hexadecimal digits
constexpr int volts_in = 18, volts_out = 22;  // 4 digits each
constexpr int battery_volts = 26; // tenths of a volt, 4 digits
constexpr int runtime = 30;       // minutes, 4 digits
constexpr int temperature = 34;   // degrees Celsius, 4 characters ("-005" below zero)
constexpr int load = 38;          // percent, 3 characters
}  // namespace record_at
bool resident_status_record(const char* answer, int length, char record[resident_record_length + 1]);
// gwlog's reading of a decimal field of a record (the runtime left): leading
// blanks skipped, then the digits up to the first character that is not one.
int record_decimal(const char* field, int n);
