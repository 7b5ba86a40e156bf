#pragma once
// What a text page looks like: the 80x25 cells of character and attribute bytes
// and the cursor, as the video adapter shows them to the monitor and a text
// frontend draws them.
#include <cstdint>

namespace pc {

// The bits of an attribute byte. Colour: foreground in the low nibble, background
// in bits 4-6, bit 7 blinking (or, as programs mostly choose, a bright background).
// Monochrome: the same bits read as intensity, underline and reverse video.
namespace attr_bit {
constexpr uint8_t foreground = 0x0F, intensity = 0x08, background = 0x70, blink = 0x80;
// Monochrome: foreground 1 underlines, foreground 0 on background 7 is reverse
// video, foreground 0 otherwise shows nothing.
constexpr uint8_t mono_colours = 0x77, mono_reverse = 0x70, mono_underline = 0x01;
}  // namespace attr_bit

struct text_screen {
    static constexpr int rows = 25, columns = 80;
    uint8_t chars[rows][columns] = {};
    uint8_t attrs[rows][columns] = {};
    int cursor_row = 0, cursor_col = 0;
    bool cursor_visible = true;
    bool monochrome = false;  // MDA attributes: underline, intensity, reverse

    friend bool operator==(const text_screen&, const text_screen&) = default;
};

}  // namespace pc
