#include "pc/bios/keys.h"

#include <string>

namespace pc {
namespace {

// The US layout by scan code: each row starts at `first` and runs left to right.
struct key_row {
    uint8_t first;
    std::string_view plain, shifted;
};

constexpr key_row rows[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
    {0x39, " ", " "},
};

// Scan code of the key that types c, plain or shifted; 0 when no key does.
uint8_t scan_of(char c) {
    for (const key_row& r : rows) {
        size_t i = r.plain.find(c);
        if (i == std::string_view::npos) i = r.shifted.find(c);
        if (i != std::string_view::npos) return uint8_t(r.first + i);
    }
    return 0;
}

struct named_key {
    std::string_view name;
    uint16_t word;
};

constexpr named_key named_keys[] = {
    {"esc", 0x011B},       {"enter", 0x1C0D},     {"tab", 0x0F09},       {"backspace", 0x0E08},
    {"space", 0x3920},     {"ins", 0x5200},       {"del", 0x5300},       {"home", 0x4700},
    {"end", 0x4F00},       {"pgup", 0x4900},      {"pgdn", 0x5100},      {"up", 0x4800},
    {"down", 0x5000},      {"left", 0x4B00},      {"right", 0x4D00},     {"f11", 0x8500},
    {"f12", 0x8600},       {"ctrl-pgup", 0x8400}, {"ctrl-pgdn", 0x7600}, {"ctrl-break", key_ctrl_break},
};

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool parse_hex_word(std::string_view digits, uint16_t& word) {
    if (digits.empty() || digits.size() > 4) return false;
    uint16_t v = 0;
    for (char c : digits) {
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return false;
        v = uint16_t(v << 4 | d);
    }
    word = v;
    return true;
}

}  // namespace

bool key_for_name(std::string_view name, uint16_t& word) {
    if (name.size() > 16) return false;
    std::string n;
    for (char c : name) n += lower(c);
    std::string_view s = n;

    for (const named_key& k : named_keys) {
        if (s == k.name) {
            word = k.word;
            return true;
        }
    }
    if (s.starts_with("0x")) return parse_hex_word(s.substr(2), word);
    // F1..F10 have consecutive scan codes; F11 and F12 came later and sit elsewhere.
    if (s.size() >= 2 && s.size() <= 3 && s[0] == 'f' && s[1] >= '1' && s[1] <= '9') {
        int f = s[1] - '0';
        if (s.size() == 3) {
            if (f != 1 || s[2] != '0') return false;
            f = 10;
        }
        word = uint16_t((0x3A + f) << 8);
        return true;
    }
    if (s.size() == 5 && s.starts_with("alt-")) {
        char c = s[4];
        if (c >= 'a' && c <= 'z') word = uint16_t(scan_of(c) << 8);
        // Alt with the top-row digits gives scan codes 78h..81h, not the digit keys'.
        else if (c >= '1' && c <= '9') word = uint16_t((0x77 + c - '0') << 8);
        else if (c == '0') word = 0x8100;
        else return false;
        return true;
    }
    if (s.size() == 6 && s.starts_with("ctrl-") && s[5] >= 'a' && s[5] <= 'z') {
        char c = s[5];
        word = uint16_t(scan_of(c) << 8 | (c - 'a' + 1));
        return true;
    }
    return false;
}

uint16_t key_for_char(uint8_t c) {
    switch (c) {
    case 0x00: return 0x0300;  // Ctrl-@ is Ctrl-2
    case 0x08: return 0x0E08;
    case 0x09: return 0x0F09;
    case 0x0A: return 0x1C0A;  // Ctrl-Enter
    case 0x0D: return 0x1C0D;
    case 0x1B: return 0x011B;
    case 0x1C: return 0x2B1C;  // Ctrl-backslash
    case 0x1D: return 0x1B1D;  // Ctrl-]
    case 0x1E: return 0x071E;  // Ctrl-^ is Ctrl-6
    case 0x1F: return 0x0C1F;  // Ctrl-_ is Ctrl-minus
    case 0x7F: return 0x0E7F;  // Ctrl-Backspace
    }
    if (c >= 0x80) return c;
    if (c < 0x20) return uint16_t(scan_of(char('a' + c - 1)) << 8 | c);
    return uint16_t(scan_of(char(c)) << 8 | c);
}

}  // namespace pc
