#pragma once
// What a text frontend shows: the 80x25 cells of the active text page and the
// cursor. Read from video memory by the BIOS video code.
#include <cstdint>

namespace pc {

struct text_screen {
    static constexpr int rows = 25, columns = 80;
    uint8_t chars[rows][columns] = {};
    uint8_t attrs[rows][columns] = {};
    int cursor_row = 0, cursor_col = 0;
    bool cursor_visible = true;
    bool monochrome = false;  // MDA attributes: underline, intensity, reverse

    friend bool operator==(const text_screen&, const text_screen&) = default;
};

// What frontends deliver into the PC.
class input_sink {
public:
    virtual ~input_sink() = default;
    virtual void key(uint16_t key_word) = 0;
    // Pointer position in screen pixels (text cells are 8x14) and buttons held
    // (bit 0 left, bit 1 right, bit 2 middle).
    virtual void mouse(int x, int y, int buttons) = 0;
};

}  // namespace pc
