// Reading screens from the screen file, one line a statement (docs/kit.md).
#include "pc/kit/kit_screen_file.h"

#include <cctype>
#include <cerrno>
#include <initializer_list>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pc/crt/stdio.h"
#include "pc/kit/kit_form.h"
#include "pc/kit/kit_help.h"
#include "pc/kit/kit_state.h"

struct kit_screen_file {
    crt::FILE* file = nullptr;
};

namespace {

constexpr int screen_line_max = 256;

// The words of a line; a word in double quotes may hold blanks, \" \\ and \xHH.
bool split(const char* line, std::vector<std::string>& words) {
    words.clear();
    for (const char* p = line; *p;) {
        if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') {
            ++p;
            continue;
        }
        std::string w;
        if (*p == '"') {
            for (++p; *p && *p != '"'; ++p) {
                if (*p != '\\') {
                    w += *p;
                    continue;
                }
                ++p;
                if (*p == 'x' && std::isxdigit(static_cast<unsigned char>(p[1])) &&
                    std::isxdigit(static_cast<unsigned char>(p[2]))) {
                    char hex[3] = {p[1], p[2], 0};
                    w += char(std::strtol(hex, nullptr, 16));
                    p += 2;
                } else if (*p == '"' || *p == '\\') {
                    w += *p;
                } else {
                    return false;
                }
            }
            if (*p != '"') return false;
            ++p;
        } else {
            while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') w += *p++;
        }
        words.push_back(w);
    }
    return true;
}

// What a number of the screen file may be: a cell of the 80 x 25 screen, a size
// that fits it, a colour byte, a code or help chapter as a 16-bit word holds it.
// A file whose values make no sense is damaged, not a window to draw.
struct range {
    long low, high;
};
constexpr range row_range{0, 24}, col_range{0, 79}, rows_range{1, 25}, cols_range{1, 80};
constexpr range colour_range{0, 0xFF}, word_range{0, 0x7FFF};

bool number(const std::string& s, int& out, range r, int base = 10) {
    if (s.empty() || s[0] == ' ' || s[0] == '+') return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, base);
    if (*end || errno == ERANGE || v < r.low || v > r.high) return false;
    out = int(v);
    return true;
}

// One statement of a screen; false when it is malformed.
bool apply_statement(kit_window* w, const std::vector<std::string>& a) {
    const std::string& verb = a[0];
    size_t n = a.size();
    int v[5] = {};
    // The numbers from a[from] on, each in its range.
    auto numbers = [&](size_t from, std::initializer_list<range> ranges, int base = 10) {
        if (n < from + ranges.size()) return false;
        size_t i = 0;
        for (range r : ranges) {
            if (!number(a[from + i], v[i], r, base)) return false;
            ++i;
        }
        return true;
    };
    if (verb == "window" && n == 5 && numbers(1, {row_range, col_range, rows_range, cols_range})) {
        kit_window_set_position(w, v[0], v[1]);
        kit_window_set_size(w, v[2], v[3]);
        return true;
    }
    if (verb == "colors" && n == 6 &&
        numbers(1, {colour_range, colour_range, colour_range, colour_range, colour_range}, 16)) {
        kit_window_set_colors(w, uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2]), uint8_t(v[3]), uint8_t(v[4]));
        return true;
    }
    if (verb == "border" && n == 2) {
        if (a[1] != "bd_box" && a[1] != "none") return false;
        kit_window_set_border(w, a[1] == "bd_box" ? &bd_box : nullptr);
        return true;
    }
    if (verb == "explode" && n == 2) {
        if (a[1] != "exp_std" && a[1] != "none") return false;
        kit_window_set_explode(w, a[1] == "exp_std" ? &exp_std : nullptr);
        return true;
    }
    if (verb == "mouse" && n == 2) {
        const kit_mouse_class* m = a[1] == "sedmou_Click"         ? &sedmou_Click
                                   : a[1] == "sedmou_GreedyClick" ? &sedmou_GreedyClick
                                                                  : nullptr;
        if (!m && a[1] != "none") return false;
        kit_window_set_mouse(w, m);
        return true;
    }
    if (verb == "help" && n == 2 && numbers(1, {word_range})) {
        kit_window_set_help(w, v[0]);
        return true;
    }
    if (verb == "text" && n == 4 && numbers(1, {row_range, col_range})) {
        kit_window_add_text(w, v[0], v[1], a[3].c_str());
        return true;
    }
    kit_field_spec f;
    std::string label;
    if (verb == "check" && n == 4 && numbers(1, {row_range, col_range})) {
        f.type = KIT_FIELD_CHECK;
        label = a[3];
    } else if (verb == "radio" && n == 5 && numbers(1, {row_range, col_range, word_range})) {
        f.type = KIT_FIELD_RADIO;
        f.group = v[2];
        label = a[4];
    } else if ((verb == "number" || verb == "textfield") && n == 4 && numbers(1, {row_range, col_range, cols_range})) {
        f.type = verb == "number" ? KIT_FIELD_NUMBER : KIT_FIELD_TEXT;
        f.width = v[2];
    } else if (verb == "display" && (n == 4 || n == 5) && numbers(1, {row_range, col_range, cols_range})) {
        f.type = KIT_FIELD_DISPLAY;
        f.width = v[2];
        if (n == 5) label = a[4];
    } else if (verb == "editor" && n == 5 && numbers(1, {row_range, col_range, rows_range, cols_range})) {
        f.type = KIT_FIELD_EDITOR;
        f.height = v[2];
        f.width = v[3];
    } else if ((verb == "button" || verb == "item") && n == 5 && numbers(1, {row_range, col_range, word_range})) {
        f.type = verb == "button" ? KIT_FIELD_BUTTON : KIT_FIELD_ITEM;
        f.code = v[2];
        label = a[4];
    } else {
        return false;
    }
    f.row = v[0];
    f.col = v[1];
    f.label = label.c_str();
    return kit_field_add(w, &f) >= 0;
}

}  // namespace

kit_screen_file* kit_screen_file_open(const char* path, const char* version) {
    if (!kit_screen_files_enabled() || !path || !version) return nullptr;
    crt::FILE* f = crt::fopen(path, "r");
    if (!f) return nullptr;
    char line[screen_line_max];
    if (!crt::fgets(line, sizeof line, f)) line[0] = 0;
    line[std::strcspn(line, "\r\n")] = 0;
    if (std::strcmp(line, version) != 0) {
        crt::fclose(f);
        return nullptr;
    }
    auto* file = new kit_screen_file;
    file->file = f;
    return file;
}

kit_window* kit_screen_load(kit_screen_file* file, const char* name) {
    if (!file || !name) return nullptr;
    crt::rewind(file->file);
    char line[screen_line_max];
    std::vector<std::string> words;
    kit_window* w = nullptr;
    while (crt::fgets(line, sizeof line, file->file)) {
        if (!split(line, words)) {
            if (w) break;
            continue;
        }
        if (words.empty() || words[0][0] == '#') continue;
        if (!w) {
            if (words.size() == 2 && words[0] == "screen" && words[1] == name) w = kit_window_create(&sedwin_Class);
            continue;
        }
        if (words[0] == "end" && words.size() == 1) return w;
        if (!apply_statement(w, words)) break;
    }
    // Malformed, or the file ended inside the screen.
    if (w) kit_window_destroy(w);
    return nullptr;
}

void kit_screen_file_close(kit_screen_file* file) {
    if (!file) return;
    crt::fclose(file->file);
    delete file;
}
