#pragma once
// The adapter's 16 colours, each red, green and blue on a 0-63 scale. A mode set
// loads the standard EGA colours; programs change one entry at a time.
#include <array>
#include <cstddef>
#include <cstdint>

namespace pc::devices {

// An EGA palette register: each primary at 2/3 intensity (capitals, RGB) and at
// 1/3 (small letters, rgb), the two adding up: rgbRGB from bit 5 down.
namespace palette_bit {
constexpr uint8_t blue = 0x01, green = 0x02, red = 0x04, blue_third = 0x08, green_third = 0x10, red_third = 0x20;
}

struct rgb63 {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(rgb63, rgb63) = default;
};

class ega_palette {
public:
    ega_palette() { reset(); }

    // 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey,
    // 8 dark grey and 9-15 their bright forms.
    static rgb63 standard(int index);
    // An EGA palette register value (palette_bit) as levels on the 0-63 scale.
    static rgb63 from_register(uint8_t value);
    // A 0-63 level on the 0-255 scale a host picture uses.
    static uint8_t to_8bit(uint8_t level) { return uint8_t((level * 255 + 31) / 63); }

    void reset();
    rgb63 entry(int index) const { return entries_[size_t(index & 15)]; }
    void set(int index, rgb63 c);
    // The colour of an entry as 0xRRGGBB.
    uint32_t host_colour(int index) const;
    uint64_t generation() const { return generation_; }

private:
    std::array<rgb63, 16> entries_;
    uint64_t generation_ = 0;
};

}  // namespace pc::devices
