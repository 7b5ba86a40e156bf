#pragma once
// Code page 437 as Unicode, for drawing the text screen on a host terminal and for
// writing it as UTF-8 text.
#include <cstdint>
#include <string>

namespace pc {

char32_t cp437_to_unicode(uint8_t c);  // 00h and 20h are spaces; 01h-1Fh the glyphs
void append_utf8(std::string& out, char32_t c);
// The character for a Unicode code point, or 0 when code page 437 has none.
uint8_t unicode_to_cp437(char32_t c);

}  // namespace pc
