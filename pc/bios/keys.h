#pragma once
// BIOS key words (scan code in the high byte, character in the low byte) as a US
// keyboard gives them: the one table the scenarios, the terminal and the window
// frontends share, and the names scenarios use for keys.
#include <cstdint>
#include <string_view>

namespace pc {

// The key word of a named key: Esc Enter Tab Backspace Space Ins Del Home End PgUp
// PgDn Up Down Left Right F1..F12 Ctrl-PgUp Ctrl-PgDn Ctrl-Break Alt-A..Alt-Z
// Alt-0..Alt-9 Ctrl-A..Ctrl-Z, or a number such as 0x1C0D. Names match without
// regard to case. False when the name means nothing.
bool key_for_name(std::string_view name, uint16_t& word);

// The key word for typing a character: printable ASCII with its scan code (shifted
// characters too), control characters 01h-1Fh as Ctrl-letter, Enter for 0Dh, Tab for
// 09h, Backspace for 08h, Esc for 1Bh; characters 80h-FFh with scan code 0, as the
// Alt-keypad gives them.
uint16_t key_for_char(uint8_t c);
// A code page 437 character that arrives as text (a frontend's text input, a
// terminal's UTF-8): printable ASCII as its key types it, every other character
// with scan code 0, as the Alt-keypad gives it.
uint16_t key_for_text(uint8_t c);
// Alt with the key that types printable ASCII `c`: the scan code alone (the top
// row's digits, minus and equals have codes of their own, 78h-83h; Alt-Space keeps
// its character). 0 when no key types c.
uint16_t alt_key_for_char(uint8_t c);
// Ctrl with the key that types `c` (a letter, or 2 6 - [ ] \): the control
// character the keyboard gives. 0 for keys that give nothing with Ctrl.
uint16_t ctrl_key_for_char(uint8_t c);

// The keys that type no character, or give other words with Shift, Ctrl or Alt.
enum class pc_key : uint8_t {
    up, down, left, right, home, end, ins, del, page_up, page_down,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    enter, esc, tab, backspace,
};
// F1..F12.
constexpr pc_key function_key(int n) { return pc_key(int(pc_key::f1) + n - 1); }

struct key_modifiers {
    bool shift = false, ctrl = false, alt = false;
};
// The word of `k` with the modifiers held; Ctrl wins over Alt, Alt over Shift.
uint16_t key_word(pc_key k, key_modifiers held = {});

}  // namespace pc
