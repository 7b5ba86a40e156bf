#pragma once
// How each reading of the monitor becomes the text its panel shows: the
// characters taken from the status frame (or the resident's status record),
// the battery's decimal point, the temperature in the user's unit, the load,
// and the status number with its text.
#include "common/ups_types.h"

namespace gridward {

constexpr int value_text_size = 8;

// Where the monitor's fields start: in a status frame, and in the resident's
// 41-character status record, which holds frame positions 0-9, 16-31, 50-53 and
// 58-65, then the three load characters.
struct reading_places {
    int volts_in, volts_out;  // three digits each
    int battery;              // four digits, tenths of a volt
    int temperature;          // three digits; the character before may be a sign
    int inverter;             // "0": off
    int alarm_word;           // four hexadecimal digits
    int load;                 // three digits (the record only)
};
constexpr reading_places frame_places{25, 29, 50, 63, 17, 20, -1};
constexpr reading_places record_places{19, 23, 26, 35, 11, 14, 38};

// Panels 0, 1 and the resident's load: the three characters as they stand.
void digits_text(const char* at, char out[value_text_size]);
// d1 d2 d3 d4 -> d1 d2 d3 "." d4, without d1 when it is "0" (0264 -> 26.4).
void battery_text(const char* at, char out[value_text_size]);
// Three characters of degrees Celsius, with the character before them as a
// possible sign ("-005" is -5, not 5). In Fahrenheit (any unit but 'C') converted
// in 16-bit integers, truncating; a "0" in front of a Celsius value below 10 or a
// Fahrenheit one below 100. A value that is negative after that, or characters
// that are not a decimal number, give a text that draws nothing.
void temperature_text(char sign, const char* at, char unit, char out[value_text_size]);
// The load as "%04d" without its first character (45 -> 045); a load that is
// not known (below 0) gives an empty text, which draws nothing.
void load_text(int load, char out[value_text_size]);

// status_inverter_on when the inverter is on; else the highest set bit of the
// alarm word, or status_normal.
int status_number(char inverter, const char* alarm_word);
// The status text of a number for the UPS's type.
const char* status_text(const ups_type_entry& type, int number);

}  // namespace gridward
