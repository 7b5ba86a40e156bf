#include "pc/front/terminal_input.h"

#include <algorithm>
#include <iterator>

#include "pc/bios/key_codes.h"
#include "pc/bios/keys.h"
#include "pc/devices/text_screen.h"
#include "pc/front/cp437.h"

namespace pc {
namespace {

// A byte from the terminal's keyboard. Control bytes are Ctrl-letters as on the PC,
// except the two a terminal sends for keys of their own: DEL is its Backspace, and
// LF is Ctrl-J (Enter sends CR).
uint16_t byte_key(uint8_t c) {
    if (c == 0x7F) return key_codes::backspace;
    if (c == 0x0A) return ctrl_key_for_char('j');
    return key_for_char(c);
}

// xterm sends modifiers as 1 + (shift 1, alt 2, ctrl 4) in the second parameter.
uint16_t special_key(pc_key k, int modifiers) {
    int m = modifiers > 1 ? modifiers - 1 : 0;
    return key_word(k, {bool(m & 1), bool(m & 4), bool(m & 2)});
}

constexpr int no_key = -1;

// The key of a CSI or SS3 sequence ending in a letter, or no_key.
int letter_key(uint8_t f) {
    switch (f) {
    case 'A': return int(pc_key::up);
    case 'B': return int(pc_key::down);
    case 'C': return int(pc_key::right);
    case 'D': return int(pc_key::left);
    case 'H': return int(pc_key::home);
    case 'F': return int(pc_key::end);
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return int(function_key(1 + f - 'P'));
    default: return no_key;
    }
}

// The key of ESC [ n ~, or no_key.
int tilde_key(int n) {
    if (n >= 11 && n <= 15) return int(function_key(1 + n - 11));
    if (n >= 17 && n <= 21) return int(function_key(6 + n - 17));
    if (n == 23 || n == 24) return int(function_key(11 + n - 23));
    switch (n) {
    case 1:
    case 7: return int(pc_key::home);
    case 2: return int(pc_key::ins);
    case 3: return int(pc_key::del);
    case 4:
    case 8: return int(pc_key::end);
    case 5: return int(pc_key::page_up);
    case 6: return int(pc_key::page_down);
    default: return no_key;
    }
}

// Longer than any sequence a terminal sends for a key or the mouse.
constexpr size_t max_sequence = 32;

key_decoder::event key_event(uint16_t word) { return {false, word}; }

}  // namespace

void key_decoder::feed(const uint8_t* data, size_t n, std::vector<event>& out) {
    partial_.append(reinterpret_cast<const char*>(data), n);
    size_t pos = 0;
    while (pos < partial_.size()) {
        size_t used = decode(std::string_view(partial_).substr(pos), out);
        if (used == 0) break;
        pos += used;
    }
    partial_.erase(0, pos);
    if (partial_.size() > max_sequence) partial_.clear();
}

void key_decoder::flush(std::vector<event>& out) {
    // Only ESC, ESC [ and ESC O can be waiting; the last two were Alt keys after all.
    if (partial_ == "\x1b")
        out.push_back(key_event(key_codes::esc));
    else if (partial_.size() == 2 && partial_[0] == '\x1b')
        out.push_back(key_event(alt_key_for_char(uint8_t(partial_[1]))));
    partial_.clear();
}

size_t key_decoder::decode(std::string_view b, std::vector<event>& out) {
    uint8_t c = b[0];
    if (c >= 0x80) return decode_utf8(b, out);
    if (c != 0x1B) {
        out.push_back(key_event(byte_key(c)));
        return 1;
    }
    if (b.size() < 2) return 0;
    uint8_t d = b[1];
    if (d == '[') return decode_csi(b, out);
    if (d == 'O') {  // SS3, some terminals put a modifier digit before the letter
        size_t i = 2;
        int mod = 0;
        while (i < b.size() && b[i] >= '0' && b[i] <= '9') mod = std::min(mod * 10 + (b[i++] - '0'), 99);
        if (i >= b.size()) return i > max_sequence ? i : 0;
        uint8_t f = b[i];
        if (f == 'M')
            out.push_back(key_event(key_codes::enter));  // keypad Enter
        else if (int k = letter_key(f); k != no_key)
            out.push_back(key_event(special_key(pc_key(k), mod)));
        return f >= 0x40 && f <= 0x7E ? i + 1 : i;
    }
    if (d >= 0x20 && d < 0x7F) {
        out.push_back(key_event(alt_key_for_char(d)));
        return 2;
    }
    if (d == 0x7F || d == 0x08) {
        out.push_back(key_event(key_word(pc_key::backspace, {.alt = true})));
        return 2;
    }
    // Esc, and whatever follows is decoded on its own.
    out.push_back(key_event(key_codes::esc));
    return 1;
}

size_t key_decoder::decode_csi(std::string_view b, std::vector<event>& out) {
    if (b.size() < 3) return 0;
    if (b[2] == '[') {  // the Linux console's F1-F5: ESC [ [ A..E
        if (b.size() < 4) return 0;
        if (b[3] >= 'A' && b[3] <= 'E') out.push_back(key_event(key_word(function_key(1 + b[3] - 'A'))));
        return 4;
    }
    if (b[2] == 'M') {  // X10 mouse: button and 1-based column and row, each plus 32
        if (b.size() < 6) return 0;
        int code = uint8_t(b[3]) - 32;
        mouse_report(code, uint8_t(b[4]) - 32, uint8_t(b[5]) - 32, (code & 0x63) == 3, out);
        return 6;
    }
    // Parameter and intermediate bytes, then a final byte.
    size_t i = 2;
    while (i < b.size() && uint8_t(b[i]) >= 0x20 && uint8_t(b[i]) <= 0x3F) ++i;
    if (i >= b.size()) return i > max_sequence ? i : 0;
    uint8_t f = b[i];
    if (f < 0x40 || f > 0x7E) return i;  // broken off by another byte: drop what came
    std::string_view params = b.substr(2, i - 2);
    size_t used = i + 1;

    bool sgr_mouse = !params.empty() && params[0] == '<';
    if (sgr_mouse)
        params.remove_prefix(1);
    else if (!params.empty() && (params[0] < '0' || params[0] > ';'))
        return used;  // private reports

    int values[3] = {};
    size_t count = 0;
    for (char ch : params) {
        if (ch == ';') {
            if (++count == std::size(values)) break;
        } else if (ch >= '0' && ch <= '9') {
            values[count] = std::min(values[count] * 10 + (ch - '0'), 9999);
        }
    }

    if (sgr_mouse) {
        if (f == 'M' || f == 'm') mouse_report(values[0], values[1], values[2], f == 'm', out);
        return used;
    }
    if (f == 'Z') {
        out.push_back(key_event(key_codes::back_tab));
        return used;
    }
    int k = f == '~' ? tilde_key(values[0]) : letter_key(f);
    if (k != no_key) out.push_back(key_event(special_key(pc_key(k), values[1])));
    return used;
}

size_t key_decoder::decode_utf8(std::string_view b, std::vector<event>& out) {
    uint8_t c = b[0];
    size_t len = c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xF0 && c < 0xF5 ? 4 : 0;
    if (len == 0) return 1;  // not a lead byte
    char32_t cp = c & (0x7F >> len);
    for (size_t i = 1; i < len; ++i) {
        if (i >= b.size()) return 0;
        uint8_t d = b[i];
        if ((d & 0xC0) != 0x80) return i;
        cp = cp << 6 | (d & 0x3F);
    }
    if (uint8_t ch = unicode_to_cp437(cp)) out.push_back(key_event(key_for_text(ch)));
    return len;
}

void key_decoder::mouse_report(int code, int col, int row, bool release, std::vector<event>& out) {
    if (code & 64) return;                 // wheel: the PC mouse has none
    constexpr int bits[4] = {1, 4, 2, 0};  // left, middle, right, none
    int button = code & 3;
    if (release)
        buttons_ &= button == 3 ? 0 : ~bits[button];  // X10 does not say which one
    else if (!(code & 32))
        buttons_ |= bits[button];
    else if (button == 3)
        buttons_ = 0;  // moving with nothing held: a release may have been lost
    col = std::clamp(col, 1, int(text_screen::columns));
    row = std::clamp(row, 1, int(text_screen::rows));
    out.push_back({true, 0, (col - 1) * 8 + 4, (row - 1) * 14 + 7, buttons_});
}

}  // namespace pc
