#pragma once
// What frontends deliver into the PC: key presses and pointer reports.
#include <cstdint>

namespace pc {

class input_sink {
public:
    virtual ~input_sink() = default;
    // A BIOS key word (pc/bios/key_codes.h).
    virtual void key(uint16_t key_word) = 0;
    // Pointer position in screen pixels (text cells are 8x14) and buttons held
    // (bit 0 left, bit 1 right, bit 2 middle).
    virtual void mouse(int x, int y, int buttons) = 0;
};

}  // namespace pc
