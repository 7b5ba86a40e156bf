// Field formats: windows built by the program from short texts of places,
// labels and fields.
#include <cctype>
#include <cstdlib>
#include <string>

#include "pc/kit/kit_state.h"

namespace {

// The text between the '[' at `at` and its matching ']'; `at` moves past it.
bool bracketed(const std::string& s, size_t& at, std::string& inside) {
    if (at >= s.size() || s[at] != '[') return false;
    int depth = 0;
    for (size_t i = at; i < s.size(); ++i) {
        if (s[i] == '[') ++depth;
        if (s[i] == ']' && --depth == 0) {
            inside = s.substr(at + 1, i - at - 1);
            at = i + 1;
            return true;
        }
    }
    return false;
}

bool two_numbers(const std::string& s, int& a, int& b) {
    char* end = nullptr;
    long x = std::strtol(s.c_str(), &end, 10);
    if (end == s.c_str() || *end != ',') return false;
    const char* second = end + 1;
    long y = std::strtol(second, &end, 10);
    if (end == second) return false;
    a = int(x);
    b = int(y);
    return true;
}

// "@[n,c]": n cells of c; the width.
int placeholder_width(const std::string& inside) {
    if (inside.size() < 5 || inside.compare(0, 2, "@[") != 0 || inside.back() != ']') return -1;
    std::string spec = inside.substr(2, inside.size() - 3);
    size_t comma = spec.find(',');
    if (comma == std::string::npos) return -1;
    char* end = nullptr;
    long n = std::strtol(spec.c_str(), &end, 10);
    if (end != spec.c_str() + comma || n <= 0) return -1;
    return int(n);
}

}  // namespace

int kit_window_add_format(kit_window* w, const char* format) {
    if (!w || !format) return -1;
    std::string s = format;
    int added = 0;
    size_t at = 0;
    std::string text;
    auto flush_text = [&] {
        if (text.empty()) return;
        kit_window_add_text(w, w->format_row, w->format_col, text.c_str());
        w->format_col += int(text.size());
        text.clear();
    };
    while (at < s.size()) {
        if (s[at] != '@') {
            text += s[at++];
            continue;
        }
        flush_text();
        ++at;
        std::string inside;
        if (at < s.size() && s[at] == 'p') {
            ++at;
            int row = 0, col = 0;
            if (!bracketed(s, at, inside) || !two_numbers(inside, row, col)) return -1;
            w->format_row = row;
            w->format_col = col;
            continue;
        }
        if (at >= s.size() || s[at] != 'f') return -1;
        std::string kind;
        for (++at; at < s.size() && std::isalnum(static_cast<unsigned char>(s[at])); ++at) kind += s[at];
        if (!bracketed(s, at, inside)) return -1;
        kit_field_spec spec;
        spec.row = w->format_row;
        spec.col = w->format_col;
        if (kind.find('h') != std::string::npos) {
            int buttons = 0;
            for (const kit_field& f : w->fields) buttons += f.spec.type == KIT_FIELD_BUTTON;
            spec.type = KIT_FIELD_BUTTON;
            spec.code = buttons + 1;
            spec.label = inside.c_str();
            spec.width = int(inside.size());
        } else {
            int width = placeholder_width(inside);
            if (width < 0) return -1;
            bool display = kind.find('p') != std::string::npos || kind.find('d') != std::string::npos;
            spec.type = display ? KIT_FIELD_DISPLAY : KIT_FIELD_TEXT;
            spec.width = width;
        }
        kit_field_add(w, &spec);
        w->format_col += spec.width;
        ++added;
    }
    flush_text();
    return added;
}
