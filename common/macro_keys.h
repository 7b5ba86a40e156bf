#pragma once
// The shutdown macro: a count word and up to 80 BIOS key words, written in a
// compact key notation. gwmacro translates the notation; the macro screen of
// gridward writes it to .GWM files; gwlog types the keys at shutdown.
#include <cstdint>

constexpr int macro_max_keys = 80;
constexpr int macro_text_size = 160;      // a NUL-terminated text of at most 159 characters
constexpr uint16_t macro_pause_key = 0x0300;  // gwlog waits about 2 seconds here

struct shutdown_macro {
    uint16_t count;
    uint16_t keys[macro_max_keys];
};

// Translates a macro text into key words, left to right:
//   \(n) or \(n   extended key: scan code n mod 256, character 0
//   \s \S         a space
//   \c            the character c, folded to lower case
//   ^c            the control character c AND 1Fh; 0 gives the pause marker
//   c             the character as a signed byte (80h up give FFxxh)
// A "\" or "^" at the very end is dropped. Returns the number of keys, or -1 when
// the text needs more than max_keys (nothing beyond max_keys is written).
int translate_macro_text(const char* text, uint16_t* keys, int max_keys);
