#include "pc/sim/ups_frame.h"

#include <algorithm>

namespace pc::sim {

namespace {

// The frame's own digit rule, the one its readers sum by: any character has a
// value, the "-" of a reading below zero too (-10).
int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 87;
    return c - 55;
}

// `width` decimal digits of `value` (0 <= value < 10^width) at f[pos]: a frame is
// made for every poll, so no printf.
void put_digits(char* f, int width, int value) {
    for (int i = width - 1; i >= 0; --i) {
        f[i] = char('0' + value % 10);
        value /= 10;
    }
}

// A reading: four digits, bounded to what they can show.
void put(std::string& f, int pos, int value) { put_digits(&f[size_t(pos)], 4, std::clamp(value, 0, 9999)); }

void put_hex(std::string& f, int pos, int width, unsigned value, bool lower_case) {
    const char* digits = lower_case ? "0123456789abcdef" : "0123456789ABCDEF";
    for (int i = width - 1; i >= 0; --i) {
        f[size_t(pos + i)] = digits[value & 15];
        value >>= 4;
    }
}

}  // namespace

std::string signed_field(int value) {
    std::string text(4, '-');
    if (value < 0) put_digits(&text[1], 3, std::min(-value, 999));
    else put_digits(&text[0], 4, std::min(value, 9999));
    return text;
}

std::string status_frame(const ups_state& s, bool lower_case) {
    std::string f(80, '0');
    std::tm t = s.clock();
    const int clock[] = {t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
    for (int i = 0; i < 5; ++i) put_digits(&f[size_t(frame_pos::clock + 2 * i)], 2, clock[i]);
    put(f, frame_pos::year, t.tm_year + 1900);
    f[frame_pos::output] = s.output_on() ? '1' : '0';
    f[frame_pos::inverter] = s.inverter_on() ? '1' : '0';
    f[frame_pos::charger] = s.mains() ? '1' : '0';
    put_hex(f, frame_pos::alarm, 4, s.alarm_word(), lower_case);
    put(f, frame_pos::volts_in, s.volts_in());
    put(f, frame_pos::volts_out, s.volts_out());
    put(f, frame_pos::frequency_in, s.mains() ? 500 : 0);
    put(f, frame_pos::frequency_out, s.output_on() ? 500 : 0);
    put(f, frame_pos::capacity, s.runtime_capacity() ? s.runtime() * 100 / s.runtime_capacity() : 0);
    put(f, frame_pos::battery, s.battery_tenths());
    put(f, frame_pos::runtime, s.runtime());
    f.replace(frame_pos::temperature, 4, signed_field(s.temperature()));
    int sum = 0;
    for (int i = 0; i < frame_pos::sum; i += 2)
        sum += 16 * digit_value(f[size_t(i)]) + digit_value(f[size_t(i) + 1]);
    // A sign makes the sum negative: the last pair brings it to a multiple of 256 all the same.
    put_hex(f, frame_pos::sum, 2, unsigned(((-sum) % 256 + 256) % 256), lower_case);
    return f;
}

}  // namespace pc::sim
