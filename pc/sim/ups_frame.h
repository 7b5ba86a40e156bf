#pragma once
// The UPS's 80-character status frame: 40 pairs of hexadecimal digits whose
// values add up to a multiple of 256, the last pair making it so.
#include <string>

#include "pc/sim/ups_state.h"

namespace pc::sim {

// Positions in the frame.
namespace frame_pos {
constexpr int clock = 0;        // MMDDhhmmss
constexpr int year = 10;        // 4 digits
constexpr int output = 16;      // "1" output on
constexpr int inverter = 17;    // "0" inverter off (on mains)
constexpr int charger = 18;
constexpr int alarm = 20;       // 4 hexadecimal digits
constexpr int volts_in = 24;
constexpr int volts_out = 28;
constexpr int frequency_in = 32;   // tenths of Hz
constexpr int frequency_out = 36;
constexpr int capacity = 40;       // battery charge, percent
constexpr int battery = 50;        // volts x 10
constexpr int runtime = 58;        // minutes
constexpr int temperature = 62;    // degrees Celsius, "-005" below zero
constexpr int sum = 78;
}  // namespace frame_pos

// A reading of four characters: "%04d", or below zero "-" and three digits
// (-5 gives "-005"), as the UPS writes its temperature.
std::string signed_field(int value);

// The frame as the UPS reads now; `lower_case` writes the hexadecimal fields in
// lower case, as the type-1 interface does.
std::string status_frame(const ups_state& s, bool lower_case);

}  // namespace pc::sim
