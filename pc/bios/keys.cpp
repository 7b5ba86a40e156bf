/*
 * Turns characters, key names and pc_key values into the key words INT 16h returns. Printable keys
 * get their scan code from their position in the layout rows, while special keys are looked up by
 * pc_key and modifier. key_for_name tries fixed names first and hands the patterned ones (F keys,
 * Alt and Ctrl with a character) to the same converters that callers use directly. Results depend
 * on nothing but the arguments and the constant tables.
 */
#include "pc/bios/keys.h"

#include <iterator>
#include <string>

#include "pc/bios/key_codes.h"

namespace pc {
namespace {

// The US layout by scan code: each row starts at `first` and runs left to right.
struct key_row {
    // Both strings must line up position by position, since one index gives the scan code for
    // either.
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
        // For 'd' the index is 2 in the row starting at 1Eh, giving 20h; 'D' is found in the
        // shifted string at the same index.
        if (i != std::string_view::npos) return uint8_t(r.first + i);
    }
    return 0;
}

// The top row, 1 to =, gives scan codes 78h-83h with Alt instead of its own.
constexpr uint8_t top_row_first = 0x02, top_row_last = 0x0D, alt_top_row_first = 0x78;
constexpr uint8_t space_scan = key_codes::space >> 8;

// The words of each pc_key alone and with Shift, Ctrl and Alt, in pc_key's order.
struct key_words {
    uint16_t plain, shift, ctrl, alt;
};
constexpr key_words special_keys[] = {
    {key_codes::up, key_codes::up, 0x8D00, 0x9800},
    {key_codes::down, key_codes::down, 0x9100, 0xA000},
    {key_codes::left, key_codes::left, 0x7300, 0x9B00},
    {key_codes::right, key_codes::right, 0x7400, 0x9D00},
    {key_codes::home, key_codes::home, 0x7700, 0x9700},
    {key_codes::end, key_codes::end, 0x7500, 0x9F00},
    {key_codes::ins, key_codes::ins, 0x9200, 0xA200},
    {key_codes::del, key_codes::del, 0x9300, 0xA300},
    {key_codes::page_up, key_codes::page_up, key_codes::ctrl_page_up, 0x9900},
    {key_codes::page_down, key_codes::page_down, key_codes::ctrl_page_down, 0xA100},
    // F1..F10 have consecutive scan codes; F11 and F12 came later and sit elsewhere.
    {key_codes::f1, 0x5400, 0x5E00, 0x6800},
    {0x3C00, 0x5500, 0x5F00, 0x6900},
    {0x3D00, 0x5600, 0x6000, 0x6A00},
    {0x3E00, 0x5700, 0x6100, 0x6B00},
    {0x3F00, 0x5800, 0x6200, 0x6C00},
    {0x4000, 0x5900, 0x6300, 0x6D00},
    {0x4100, 0x5A00, 0x6400, 0x6E00},
    {0x4200, 0x5B00, 0x6500, 0x6F00},
    {0x4300, 0x5C00, 0x6600, 0x7000},
    {0x4400, 0x5D00, 0x6700, 0x7100},
    {0x8500, 0x8700, 0x8900, 0x8B00},
    {0x8600, 0x8800, 0x8A00, 0x8C00},
    {key_codes::enter, key_codes::enter, 0x1C0A, 0x1C00},
    {key_codes::esc, key_codes::esc, key_codes::esc, 0x0100},
    {key_codes::tab, key_codes::back_tab, 0x9400, 0xA500},
    {key_codes::backspace, key_codes::backspace, 0x0E7F, 0x0E00},
};
// Catches a missing or extra row, but not two rows swapped: the order has to be kept by hand.
static_assert(std::size(special_keys) == size_t(pc_key::backspace) + 1);

struct named_key {
    std::string_view name;
    uint16_t word;
};

constexpr named_key named_keys[] = {
    {"esc", key_codes::esc},
    {"enter", key_codes::enter},
    {"tab", key_codes::tab},
    {"backspace", key_codes::backspace},
    {"space", key_codes::space},
    {"ins", key_codes::ins},
    {"del", key_codes::del},
    {"home", key_codes::home},
    {"end", key_codes::end},
    {"pgup", key_codes::page_up},
    {"pgdn", key_codes::page_down},
    {"up", key_codes::up},
    {"down", key_codes::down},
    {"left", key_codes::left},
    {"right", key_codes::right},
    {"ctrl-pgup", key_codes::ctrl_page_up},
    {"ctrl-pgdn", key_codes::ctrl_page_down},
    {"ctrl-break", key_codes::ctrl_break},
};

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Takes one to four digits, which always fit in 16 bits, and lower-case letters only, as
// key_for_name has already lowered the name. `word` is written only on success.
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

uint16_t key_word(pc_key k, key_modifiers held) {
    const key_words& w = special_keys[size_t(k)];
    // One modifier decides: Ctrl beats Alt, and Alt beats Shift.
    return held.ctrl ? w.ctrl : held.alt ? w.alt : held.shift ? w.shift : w.plain;
}

bool key_for_name(std::string_view name, uint16_t& word) {
    if (name.size() > 16) return false;
    std::string n;
    for (char c : name) n += lower(c);
    // A view into `n`, which must stay alive and unchanged while it is used.
    std::string_view s = n;

    for (const named_key& k : named_keys) {
        if (s == k.name) {
            word = k.word;
            return true;
        }
    }
    if (s.starts_with("0x")) return parse_hex_word(s.substr(2), word);
    if (s.size() >= 2 && s.size() <= 3 && s[0] == 'f' && s[1] >= '1' && s[1] <= '9') {
        int f = s[1] - '0';
        if (s.size() == 3) {
            // A third character is valid only after a 1: f12 gives 10 + 2, while f13 and f20 are
            // refused.
            if (s[2] < '0' || s[2] > '2' || f != 1) return false;
            f = 10 + s[2] - '0';
        }
        word = key_word(function_key(f));
        return true;
    }
    if (s.size() == 5 && s.starts_with("alt-")) {
        char c = s[4];
        if ((c < 'a' || c > 'z') && (c < '0' || c > '9')) return false;
        word = alt_key_for_char(uint8_t(c));
        return true;
    }
    if (s.size() == 6 && s.starts_with("ctrl-") && s[5] >= 'a' && s[5] <= 'z') {
        word = ctrl_key_for_char(uint8_t(s[5]));
        return true;
    }
    return false;
}

uint16_t key_for_char(uint8_t c) {
    switch (c) {
    case 0x00: return 0x0300;  // Ctrl-@ is Ctrl-2
    case 0x08: return key_codes::backspace;
    case 0x09: return key_codes::tab;
    case 0x0A: return key_word(pc_key::enter, {.ctrl = true});
    case 0x0D: return key_codes::enter;
    case 0x1B: return key_codes::esc;
    case 0x1C: return 0x2B1C;  // Ctrl-backslash
    case 0x1D: return 0x1B1D;  // Ctrl-]
    case 0x1E: return 0x071E;  // Ctrl-^ is Ctrl-6
    case 0x1F: return 0x0C1F;  // Ctrl-_ is Ctrl-minus
    case 0x7F: return key_word(pc_key::backspace, {.ctrl = true});
    }
    // No key of the layout types these, so the scan code is zero.
    if (c >= 0x80) return c;
    // Control characters count from Ctrl-A as 1: 03h maps to 'c', scan code 2Eh, so the word is
    // 2E03h.
    if (c < 0x20) return uint16_t(scan_of(char('a' + c - 1)) << 8 | c);
    return uint16_t(scan_of(char(c)) << 8 | c);
}

// Outside printable ASCII the scan code stays zero: 0Dh gives 000Dh here, but 1C0Dh from
// key_for_char.
uint16_t key_for_text(uint8_t c) { return c >= 0x20 && c < 0x7F ? key_for_char(c) : c; }

uint16_t alt_key_for_char(uint8_t c) {
    uint8_t scan = scan_of(char(c));
    if (scan == space_scan) return key_codes::space;
    // '1' has scan code 02h and becomes 7800h; '=' has 0Dh and becomes 8300h. Other keys keep
    // their own code with a zero character, so 'p' gives 1900h.
    if (scan >= top_row_first && scan <= top_row_last)
        return uint16_t((alt_top_row_first + scan - top_row_first) << 8);
    return uint16_t(scan << 8);
}

// Letters work in either case: 'c' and 'C' both give 2E03h. Of the rest, only the keys listed have
// a Ctrl word, and others give 0.
uint16_t ctrl_key_for_char(uint8_t c) {
    char l = lower(char(c));
    if (l >= 'a' && l <= 'z') return uint16_t(scan_of(l) << 8 | (l - 'a' + 1));
    switch (c) {
    case '2': return key_for_char(0x00);
    case '6': return key_for_char(0x1E);
    case '-': return key_for_char(0x1F);
    case '[': return 0x1A1B;  // the byte of Esc, from its own key
    case ']': return key_for_char(0x1D);
    case '\\': return key_for_char(0x1C);
    default: return 0;
    }
}

}  // namespace pc
