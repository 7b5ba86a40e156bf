#include "pc/sim/ups_frame.h"

#include <algorithm>
#include <cstdio>

namespace pc::sim {

namespace {

// The frame's own digit rule, the one its readers sum by: any character has a
// value, the "-" of a reading below zero too (-10).
int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 87;
    return c - 55;
}

void put(std::string& f, int pos, const char* format, int value) {
    char text[16];
    std::snprintf(text, sizeof text, format, std::clamp(value, 0, 9999));
    f.replace(size_t(pos), 4, text, 4);
}

}  // namespace

std::string signed_field(int value) {
    char text[16];
    if (value < 0) std::snprintf(text, sizeof text, "-%03d", std::min(-value, 999));
    else std::snprintf(text, sizeof text, "%04d", std::min(value, 9999));
    return text;
}

std::string status_frame(const ups_state& s, bool lower_case) {
    std::string f(80, '0');
    std::tm t = s.clock();
    char text[64];
    std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d", t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    f.replace(frame_pos::clock, 10, text, 10);
    put(f, frame_pos::year, "%04d", t.tm_year + 1900);
    f[frame_pos::output] = s.output_on() ? '1' : '0';
    f[frame_pos::inverter] = s.inverter_on() ? '1' : '0';
    f[frame_pos::charger] = s.mains() ? '1' : '0';
    std::snprintf(text, sizeof text, lower_case ? "%04x" : "%04X", s.alarm_word());
    f.replace(frame_pos::alarm, 4, text, 4);
    put(f, frame_pos::volts_in, "%04d", s.volts_in());
    put(f, frame_pos::volts_out, "%04d", s.volts_out());
    put(f, frame_pos::frequency_in, "%04d", s.mains() ? 500 : 0);
    put(f, frame_pos::frequency_out, "%04d", s.output_on() ? 500 : 0);
    put(f, frame_pos::capacity, "%04d", s.runtime_capacity() ? s.runtime() * 100 / s.runtime_capacity() : 0);
    put(f, frame_pos::battery, "%04d", s.battery_tenths());
    put(f, frame_pos::runtime, "%04d", s.runtime());
    f.replace(frame_pos::temperature, 4, signed_field(s.temperature()));
    int sum = 0;
    for (int i = 0; i < frame_pos::sum; i += 2)
        sum += 16 * digit_value(f[size_t(i)]) + digit_value(f[size_t(i) + 1]);
    // A sign makes the sum negative: the last pair brings it to a multiple of 256 all the same.
    std::snprintf(text, sizeof text, lower_case ? "%02x" : "%02X", ((-sum) % 256 + 256) % 256);
    f.replace(frame_pos::sum, 2, text, 2);
    return f;
}

}  // namespace pc::sim
