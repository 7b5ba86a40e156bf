#pragma once
// What the terminal tests read terminal output with, and the screen they start from.
#include <cstdint>
#include <string>

#include "pc/devices/text_screen.h"

namespace pc::terminal_test_text {

// The printed characters of terminal output, escape sequences taken out.
inline std::string visible_text(const std::string& out) {
    std::string text;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] != '\x1b') {
            text += out[i];
            continue;
        }
        ++i;  // '['
        while (i + 1 < out.size() && !(out[i + 1] >= 0x40 && out[i + 1] <= 0x7E)) ++i;
        ++i;
    }
    return text;
}

inline text_screen blank_screen(uint8_t attr = 0x07) {
    text_screen s;
    for (auto& row : s.chars)
        for (auto& c : row) c = ' ';
    for (auto& row : s.attrs)
        for (auto& a : row) a = attr;
    return s;
}

}  // namespace pc::terminal_test_text
