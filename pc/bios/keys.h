#pragma once
// BIOS key words (scan code in the high byte, character in the low byte) as a US
// keyboard gives them, and the names scenarios and frontends use for keys.
#include <cstdint>
#include <string_view>

namespace pc {

// Ctrl-Break reaches the keyboard interrupt as this word: INT 1Bh runs and the
// word 0000h is put into the buffer.
constexpr uint16_t key_ctrl_break = 0x0000;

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

}  // namespace pc
