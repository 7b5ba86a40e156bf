#include "monitor/readings.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/ups_protocol.h"

namespace gridward {

void digits_text(const char* at, char out[value_text_size]) {
    std::memcpy(out, at, 3);
    out[3] = 0;
}

void battery_text(const char* at, char out[value_text_size]) {
    char* p = out;
    if (at[0] != '0') *p++ = at[0];
    *p++ = at[1];
    *p++ = at[2];
    *p++ = '.';
    *p++ = at[3];
    *p = 0;
}

void temperature_text(char sign, const char* at, char unit, char out[value_text_size]) {
    int16_t t = 0;
    for (int i = 0; i < 3; ++i) {
        if (at[i] < '0' || at[i] > '9') {
            // Not a reading: a text with a character draw_number refuses.
            std::snprintf(out, value_text_size, "?");
            return;
        }
        t = int16_t(t * 10 + (at[i] - '0'));
    }
    if (sign == '-') t = int16_t(-t);
    bool celsius = unit == 'C';
    if (!celsius) t = int16_t(int16_t(t * 9) / 5 + 32);
    bool leading_zero = celsius ? t < 10 : t < 100;
    // A negative t keeps its "-", so nothing is drawn for it.
    std::snprintf(out, value_text_size, "%s%d", leading_zero ? "0" : "", int(t));
}

void load_text(int load, char out[value_text_size]) {
    if (load < 0) {
        out[0] = 0;
        return;
    }
    char four[16];
    std::snprintf(four, sizeof four, "%04d", load);
    std::snprintf(out, value_text_size, "%.3s", four + 1);
}

int status_number(char inverter, const char* alarm_word) {
    if (inverter != '0') return status_inverter_on;
    int word = frame_hex(alarm_word, 0, 4) & 0xFFFF;
    for (int bit = 15; bit >= 0; --bit)
        if (word & (1 << bit)) return bit;
    return status_normal;
}

const char* status_text(const ups_type_entry& type, int number) { return type.status_texts[number]; }

}  // namespace gridward
