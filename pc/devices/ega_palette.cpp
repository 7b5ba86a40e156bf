/*
 * Sixteen colour entries are kept masked to six bits a channel. A reset or a write to an entry
 * raises the generation count even when the colour stays the same.
 */
#include "pc/devices/ega_palette.h"

namespace pc::devices {

rgb63 ega_palette::standard(int index) {
    index &= 15;
    // Brown is the one colour the monitor makes by halving green.
    if (index == 6) return {42, 21, 0};
    // Bit 3 raises both levels by 21: index 4 gives 42, 0, 0 and index 12 gives 63, 21, 21.
    uint8_t low = index & 8 ? 21 : 0, high = index & 8 ? 63 : 42;
    if (index == 8) return {21, 21, 21};
    return {index & 4 ? high : low, index & 2 ? high : low, index & 1 ? high : low};
}

rgb63 ega_palette::from_register(uint8_t v) {
    // Value 0x14 gives 42, 21, 0, the brown of standard(6).
    auto level = [v](uint8_t two_thirds, uint8_t one_third) {
        return uint8_t((v & two_thirds ? 42 : 0) + (v & one_third ? 21 : 0));
    };
    using namespace palette_bit;
    return {level(red, red_third), level(green, green_third), level(blue, blue_third)};
}

void ega_palette::reset() {
    for (int i = 0; i < 16; ++i) entries_[size_t(i)] = standard(i);
    ++generation_;
}

void ega_palette::set(int index, rgb63 c) {
    c.r &= 63;
    c.g &= 63;
    c.b &= 63;
    entries_[size_t(index & 15)] = c;
    ++generation_;
}

uint32_t ega_palette::host_colour(int index) const {
    rgb63 c = entry(index);
    return uint32_t(to_8bit(c.r)) << 16 | uint32_t(to_8bit(c.g)) << 8 | to_8bit(c.b);
}

}  // namespace pc::devices
