#pragma once
// The screen verb writes the text screen as UTF-8; a test that counts columns
// counts code points.
#include <string>

namespace pc::testing {

inline std::u32string code_points(const std::string& utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        char32_t cp = extra ? c & (0x3F >> extra) : c;
        for (int k = 1; k <= extra && i + size_t(k) < utf8.size(); ++k) cp = cp << 6 | (utf8[i + size_t(k)] & 0x3F);
        out += cp;
        i += size_t(extra) + 1;
    }
    return out;
}

}  // namespace pc::testing
