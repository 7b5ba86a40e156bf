#include <bit>

#include "pc/devices/line.h"

namespace pc::devices {

namespace {

constexpr uint64_t bit_clock_hz = 115200;

uint64_t divisor_of(const line_format& f) { return f.divisor ? f.divisor : 65536; }

bool parity_bit(const line_format& f, uint8_t data) {
    bool even_select = f.frame & 0x10, stick = f.frame & 0x20;
    if (stick) return !even_select;
    bool odd_ones = std::popcount(data) & 1;
    return even_select ? odd_ones : !odd_ones;
}

// The level of the sender's line `index` bit times after its start bit began:
// start (0), data least significant bit first, parity, then stop and idle (1).
bool line_level(const line_format& f, uint8_t data, uint64_t index) {
    if (index == 0) return false;
    uint64_t d = uint64_t(f.data_bits());
    if (index <= d) return (data >> (index - 1)) & 1;
    if (f.parity_enabled() && index == d + 1) return parity_bit(f, data);
    return true;
}

}  // namespace

nanoseconds line_format::char_time() const {
    uint64_t half_bits = 2 * uint64_t(1 + data_bits() + (parity_enabled() ? 1 : 0)) + uint64_t(stop_half_bits());
    return half_bits * divisor_of(*this) * ns_per_s / (2 * bit_clock_hz);
}

decoded_char decode_mismatched(uint8_t byte, const line_format& tx, const line_format& rx) {
    uint8_t data = uint8_t(byte & ((1u << tx.data_bits()) - 1));
    // The receiver samples each of its bits in the middle, by its own clock.
    auto sample = [&](uint64_t k) {
        return line_level(tx, data, (2 * k + 1) * divisor_of(rx) / (2 * divisor_of(tx)));
    };
    decoded_char out;
    uint64_t d = uint64_t(rx.data_bits());
    for (uint64_t k = 1; k <= d; ++k)
        if (sample(k)) out.byte = uint8_t(out.byte | (1u << (k - 1)));
    uint64_t next = d + 1;
    if (rx.parity_enabled()) out.parity_error = sample(next++) != parity_bit(rx, out.byte);
    out.framing_error = !sample(next);
    return out;
}

}  // namespace pc::devices
