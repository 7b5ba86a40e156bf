#pragma once
// BIOS key words as INT 16h returns them: scan code in the high byte, character in
// the low byte. One list for the BIOS, the kit, the frontends and the programs.
#include <cstdint>

namespace key_codes {

constexpr uint16_t esc = 0x011B, enter = 0x1C0D, tab = 0x0F09, back_tab = 0x0F00, backspace = 0x0E08,
                   space = 0x3920;
constexpr uint16_t up = 0x4800, down = 0x5000, left = 0x4B00, right = 0x4D00;
constexpr uint16_t home = 0x4700, end = 0x4F00, ins = 0x5200, del = 0x5300;
constexpr uint16_t page_up = 0x4900, page_down = 0x5100, ctrl_page_up = 0x8400, ctrl_page_down = 0x7600;
constexpr uint16_t f1 = 0x3B00;
constexpr uint16_t alt_p = 0x1900;
// Alt-1 .. Alt-6 are alt_1 + 0x0100 * (n - 1).
constexpr uint16_t alt_1 = 0x7800;
// The scan codes (high byte) of the lock keys: Caps Lock, Num Lock, Scroll Lock.
constexpr uint8_t scan_caps_lock = 0x3A, scan_num_lock = 0x45, scan_scroll_lock = 0x46;
// Ctrl-Break reaches the keyboard interrupt as this word: INT 1Bh runs and the
// word 0000h is put into the buffer.
constexpr uint16_t ctrl_break = 0x0000;

}  // namespace key_codes
