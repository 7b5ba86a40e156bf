#pragma once
// The EGA's character generator: code page 437 in 8x14 cells, 14 bytes a
// character, top row first, bit 7 the leftmost pixel. The table is generated at
// build time by tools/font_gen from a freely licensed font (see README).
#include <cstdint>

namespace pc {

constexpr int font_width = 8, font_height = 14;

extern const uint8_t cp437_font_8x14[256][font_height];
// Whose glyphs these are, kept in the binary as the font's licence asks.
extern const char cp437_font_notice[];

}  // namespace pc
