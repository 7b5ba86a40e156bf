#include "pc/sim/ups_frame.h"

#include <algorithm>
#include <cstdio>

namespace pc::sim {

namespace {

int hex_value(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

void put(std::string& f, int pos, const char* format, int value) {
    char text[16];
    std::snprintf(text, sizeof text, format, std::clamp(value, 0, 9999));
    f.replace(size_t(pos), 4, text, 4);
}

}  // namespace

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
    put(f, frame_pos::temperature, "%04d", s.temperature());
    int sum = 0;
    for (int i = 0; i < frame_pos::sum; i += 2) sum += 16 * hex_value(f[size_t(i)]) + hex_value(f[size_t(i) + 1]);
    std::snprintf(text, sizeof text, lower_case ? "%02x" : "%02X", (256 - sum % 256) % 256);
    f.replace(frame_pos::sum, 2, text, 2);
    return f;
}

}  // namespace pc::sim
