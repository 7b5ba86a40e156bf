#pragma once
// What a VNC viewer's keys mean to the PC. A viewer sends X keysyms, each press
// and release, the modifiers among them; they become the BIOS key words of the
// one key table the terminal and the window use (pc/bios/keys.h). Pure, so it is
// tested without a viewer.
#include <cstdint>

namespace pc {

class vnc_keyboard {
public:
    // A key went down (or up). True with the word to type for a press that types
    // one; modifiers and releases only change what is held.
    bool key(bool down, uint32_t keysym, uint16_t& word);

private:
    // Left and right keys are held apart: one bit each.
    uint8_t shift_ = 0, ctrl_ = 0, alt_ = 0;
};

}  // namespace pc
