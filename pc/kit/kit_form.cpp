// Fields bound to the program's variables, and what a form does with the keys
// of its window's run.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/bios/key_codes.h"
#include "pc/kit/kit_help.h"
#include "pc/kit/kit_state.h"

using namespace kit_internal;

namespace {

bool selectable(const kit_field& f) { return f.spec.type != KIT_FIELD_DISPLAY; }
bool valid(const kit_window* w, int i) { return i >= 0 && i < int(w->fields.size()); }

int value_width(const kit_field& f) {
    if (f.spec.width > 0) return f.spec.width;
    switch (f.spec.type) {
    case KIT_FIELD_NUMBER: return 6;
    case KIT_FIELD_TEXT: return std::max(f.max_length, 1);
    default: return int(f.label.size());
    }
}

void move_cursor(kit_window* w, int to) {
    if (!valid(w, to) || !selectable(w->fields[size_t(to)])) return;
    int from = w->cursor;
    w->cursor = to;
    // A sign still waiting for its digits is dropped: the field holds 0.
    if (valid(w, from)) w->fields[size_t(from)].minus_pending = false;
    kit_field& f = w->fields[size_t(to)];
    if (f.spec.type == KIT_FIELD_TEXT && f.text) f.edit_pos = int(std::strlen(f.text));
    f.entered = true;
    f.minus_pending = false;
    if (w->shown) {
        if (valid(w, from)) draw_field(w, from);
        draw_field(w, to);
    }
}

// The next (or previous) field that can hold the cursor, round the end.
void step_cursor(kit_window* w, int direction) {
    int n = int(w->fields.size());
    for (int k = 1; k <= n; ++k) {
        int i = ((w->cursor < 0 ? (direction > 0 ? -1 : 0) : w->cursor) + direction * k + n * k) % n;
        if (selectable(w->fields[size_t(i)])) {
            move_cursor(w, i);
            return;
        }
    }
}

void act(kit_window* w, int i) {
    if (!valid(w, i)) return;
    kit_field& f = w->fields[size_t(i)];
    switch (f.spec.type) {
    case KIT_FIELD_CHECK:
        if (f.flag) *f.flag = *f.flag ? 0 : 1;
        break;
    case KIT_FIELD_RADIO:
        for (kit_field& g : w->fields)
            if (g.spec.type == KIT_FIELD_RADIO && g.spec.group == f.spec.group && g.flag) *g.flag = 0;
        if (f.flag) *f.flag = 1;
        break;
    case KIT_FIELD_BUTTON:
    case KIT_FIELD_ITEM:
        kit_form_exit(w, f.spec.code);
        return;
    default:
        return;
    }
    if (w->shown) kit_window_paint(w, KIT_PAINT_FIELDS);
}

bool edit_text(kit_field& f, uint16_t key) {
    if (!f.text) return false;
    int length = int(std::strlen(f.text));
    f.edit_pos = std::clamp(f.edit_pos, 0, length);
    uint8_t ch = uint8_t(key & 0xFF);
    if (key == key_codes::left) f.edit_pos = std::max(0, f.edit_pos - 1);
    else if (key == key_codes::right) f.edit_pos = std::min(length, f.edit_pos + 1);
    else if (key == key_codes::home) f.edit_pos = 0;
    else if (key == key_codes::end) f.edit_pos = length;
    else if (key == key_codes::backspace) {
        if (f.edit_pos == 0) return true;
        std::memmove(f.text + f.edit_pos - 1, f.text + f.edit_pos, size_t(length - f.edit_pos + 1));
        --f.edit_pos;
    } else if (key == key_codes::del) {
        if (f.edit_pos < length) std::memmove(f.text + f.edit_pos, f.text + f.edit_pos + 1, size_t(length - f.edit_pos));
    } else if (ch >= 0x20 && ch != 0x7F) {
        if (length >= f.max_length) return true;
        std::memmove(f.text + f.edit_pos + 1, f.text + f.edit_pos, size_t(length - f.edit_pos + 1));
        f.text[f.edit_pos++] = char(ch);
    } else {
        return false;
    }
    return true;
}

// Cells the number takes as the field shows it.
int number_cells(long v) { return std::snprintf(nullptr, 0, "%ld", v); }

// A number field takes what fits its word and its cells, so it always shows all
// of what it holds. The first digit or minus sign after the cursor came starts a
// new value. A minus sign with no digits to turn round (a fresh field, or 0)
// waits, shown as "-", for the digits it goes with.
bool edit_number(kit_field& f, uint16_t key, int width) {
    if (!f.number) return false;
    uint8_t ch = uint8_t(key & 0xFF);
    long v = *f.number;
    bool fresh = f.entered;
    bool minus = f.minus_pending && v == 0;
    f.entered = false;
    if (ch >= '0' && ch <= '9') {
        if (fresh) v = 0, minus = false;
        long d = ch - '0';
        long next = v < 0 || minus ? v * 10 - d : v * 10 + d;
        if (next < -32768 || next > 32767 || number_cells(next) > width) return true;
        v = next;
        minus = minus && v == 0;  // "-0" still waits for a digit that is not 0
    } else if (ch == '-') {
        if (fresh) v = 0, minus = false;
        if (v == 0) {
            minus = !minus && width > 1;
        } else {
            if (-v > 32767 || number_cells(-v) > width) return true;
            v = -v;
        }
    } else if (key == key_codes::backspace) {
        if (minus) minus = false;
        else v /= 10;
    } else {
        f.entered = fresh;
        return false;
    }
    f.minus_pending = minus;
    *f.number = int16_t(v);
    return true;
}

// The fields of a menu laid out in columns: arrows move along a column and
// between columns, round the ends, so every arrow goes somewhere.
bool menu_move(kit_window* w, uint16_t key) {
    const kit_field& here = w->fields[size_t(w->cursor)];
    std::vector<int> column;
    if (key == key_codes::up || key == key_codes::down) {
        for (int i = 0; i < int(w->fields.size()); ++i)
            if (w->fields[size_t(i)].spec.type == KIT_FIELD_ITEM && w->fields[size_t(i)].spec.col == here.spec.col)
                column.push_back(i);
        std::stable_sort(column.begin(), column.end(),
                         [w](int a, int b) { return w->fields[size_t(a)].spec.row < w->fields[size_t(b)].spec.row; });
        auto at = std::find(column.begin(), column.end(), w->cursor);
        int n = int(column.size()), k = int(at - column.begin());
        move_cursor(w, column[size_t((k + (key == key_codes::down ? 1 : n - 1)) % n)]);
        return true;
    }
    if (key != key_codes::left && key != key_codes::right) return false;
    // The columns in order, each by its column cell.
    std::vector<int> cols;
    for (const kit_field& f : w->fields)
        if (f.spec.type == KIT_FIELD_ITEM) cols.push_back(f.spec.col);
    std::sort(cols.begin(), cols.end());
    cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
    int n = int(cols.size()), k = int(std::find(cols.begin(), cols.end(), here.spec.col) - cols.begin());
    int target = cols[size_t((k + (key == key_codes::right ? 1 : n - 1)) % n)];
    // In that column the item on the same row, or the nearest one above it.
    int best = -1;
    for (int i = 0; i < int(w->fields.size()); ++i) {
        const kit_field& f = w->fields[size_t(i)];
        if (f.spec.type != KIT_FIELD_ITEM || f.spec.col != target) continue;
        if (best < 0) {
            best = i;
            continue;
        }
        const kit_field& b = w->fields[size_t(best)];
        auto distance = [&](const kit_field& g) {
            int d = g.spec.row - here.spec.row;
            return d > 0 ? 2 * d : -2 * d - 1;  // ties go to the row above
        };
        if (distance(f) < distance(b)) best = i;
    }
    if (best >= 0) move_cursor(w, best);
    return true;
}

}  // namespace

namespace kit_internal {

void start_form(kit_window* w) {
    if (!valid(w, w->cursor) || !selectable(w->fields[size_t(w->cursor)])) {
        w->cursor = -1;
        step_cursor(w, 1);
    }
    if (valid(w, w->cursor)) {
        w->fields[size_t(w->cursor)].entered = true;
        w->fields[size_t(w->cursor)].minus_pending = false;
    }
}

void form_key(kit_window* w, uint16_t key) {
    kit_field* f = valid(w, w->cursor) ? &w->fields[size_t(w->cursor)] : nullptr;
    int type = f ? f->spec.type : 0;
    if (type == KIT_FIELD_EDITOR && editor_key(f->editor.get(), key)) {
        // The editor's key function, then its cursor keys.
    } else if (key == key_codes::esc) {
        kit_form_exit(w, KIT_ESCAPED);
    } else if (key == key_codes::f1 && w->help_chapter > 0) {
        kit_help_show(w->help_chapter, 0);
    } else if (key == KIT_SELECT) {
        act(w, w->cursor);
    } else if (key == key_codes::space &&
               (type == KIT_FIELD_CHECK || type == KIT_FIELD_RADIO || type == KIT_FIELD_BUTTON)) {
        act(w, w->cursor);
    } else if (key == key_codes::enter) {
        // Enter presses the button or item under the cursor, else moves on.
        if (type == KIT_FIELD_ITEM || type == KIT_FIELD_BUTTON) act(w, w->cursor);
        else step_cursor(w, 1);
    } else if (type == KIT_FIELD_ITEM && menu_move(w, key)) {
        // menus laid out in columns
    } else if (type == KIT_FIELD_BUTTON && (key == key_codes::left || key == key_codes::right)) {
        inter_field_grid(w, key);  // along a row of buttons
    } else if (key == key_codes::tab || key == key_codes::down) {
        step_cursor(w, 1);
    } else if (key == key_codes::back_tab || key == key_codes::up) {
        step_cursor(w, -1);
    } else if (type == KIT_FIELD_TEXT && edit_text(*f, key)) {
        draw_field(w, w->cursor);
    } else if (type == KIT_FIELD_NUMBER && edit_number(*f, key, value_width(*f))) {
        draw_field(w, w->cursor);
    }
}

void draw_field(kit_window* w, int i) {
    if (!w->shown || !valid(w, i)) return;
    const kit_field& f = w->fields[size_t(i)];
    if (f.editor) {
        draw_editor(f.editor.get());
        return;
    }
    bool under_cursor = i == w->cursor;
    bool button = f.spec.type == KIT_FIELD_BUTTON || f.spec.type == KIT_FIELD_ITEM;
    uint8_t attr = w->colors[KIT_COLOR_NORMAL];
    if (button && w->colors[KIT_COLOR_BUTTON]) attr = w->colors[KIT_COLOR_BUTTON];
    if (under_cursor) {
        attr = w->colors[KIT_COLOR_CURSOR];
        if (button && w->colors[KIT_COLOR_BUTTON_CURSOR]) attr = w->colors[KIT_COLOR_BUTTON_CURSOR];
    }
    std::string shown;
    int width = value_width(f);
    int insertion = -1;  // the cell of a text field's editing place
    switch (f.spec.type) {
    case KIT_FIELD_CHECK:
        shown = std::string(f.flag && *f.flag ? "[X] " : "[ ] ") + f.label;
        width = int(shown.size());
        break;
    case KIT_FIELD_RADIO:
        shown = std::string(f.flag && *f.flag ? "(*) " : "( ) ") + f.label;
        width = int(shown.size());
        break;
    case KIT_FIELD_NUMBER: {
        char digits[16];
        int value = f.number ? *f.number : 0;
        if (f.minus_pending && value == 0) std::snprintf(digits, sizeof digits, "%*s", width, "-");
        else std::snprintf(digits, sizeof digits, "%*d", width, value);
        shown = digits;
        break;
    }
    case KIT_FIELD_TEXT: {
        std::string text = f.text ? f.text : "";
        // Under the cursor the editing place stays in view when the text is
        // wider than the field; elsewhere the text shows from its start.
        size_t first = under_cursor && f.edit_pos >= width ? size_t(f.edit_pos - width + 1) : 0;
        shown = text.substr(std::min(first, text.size()));
        if (under_cursor) insertion = f.edit_pos - int(first);
        break;
    }
    case KIT_FIELD_DISPLAY:
        shown = f.text ? f.text : f.label;
        break;
    default:
        shown = f.label;
        break;
    }
    if (int(shown.size()) > width) shown.resize(size_t(width));
    int room = w->cols - f.spec.col;
    if (room <= 0 || f.spec.row < 0 || f.spec.row >= w->rows) return;
    width = std::min(width, room);
    int row = w->row + w->edge() + f.spec.row, col = w->col + w->edge() + f.spec.col;
    kit_put_text(row, col, shown.c_str(), width, attr);
    // The editing place in the cursor's colours turned round, as a block cursor.
    if (insertion >= 0 && insertion < width) {
        uint8_t ch = insertion < int(shown.size()) ? uint8_t(shown[size_t(insertion)]) : ' ';
        kit_put_cell(row, col + insertion, ch, uint8_t(attr << 4 | attr >> 4));
    }
}

}  // namespace kit_internal

int kit_field_add(kit_window* w, const kit_field_spec* spec) {
    if (!w || !spec || spec->type < KIT_FIELD_CHECK || spec->type > KIT_FIELD_EDITOR) return -1;
    kit_field f;
    f.spec = *spec;
    f.label = spec->label ? spec->label : "";
    f.spec.label = nullptr;
    if (spec->type == KIT_FIELD_EDITOR) f.editor = make_editor(w, int(w->fields.size()), spec->height, spec->width);
    w->fields.push_back(std::move(f));
    return int(w->fields.size()) - 1;
}

int kit_field_count(const kit_window* w) { return int(w->fields.size()); }

int kit_field_bind_flag(kit_window* w, int field, uint16_t* flag) {
    if (!valid(w, field)) return 0;
    kit_field& f = w->fields[size_t(field)];
    if (f.spec.type != KIT_FIELD_CHECK && f.spec.type != KIT_FIELD_RADIO) return 0;
    f.flag = flag;
    return 1;
}

int kit_field_bind_flag(kit_window* w, int field, int16_t* flag) {
    // The signed and unsigned words may alias: the flag is only 0 or 1 either way.
    return kit_field_bind_flag(w, field, reinterpret_cast<uint16_t*>(flag));
}

int kit_field_bind_number(kit_window* w, int field, int16_t* number) {
    if (!valid(w, field) || w->fields[size_t(field)].spec.type != KIT_FIELD_NUMBER) return 0;
    w->fields[size_t(field)].number = number;
    return 1;
}

int kit_field_bind_text(kit_window* w, int field, char* buffer, int max_length) {
    if (!valid(w, field)) return 0;
    kit_field& f = w->fields[size_t(field)];
    if (f.spec.type != KIT_FIELD_TEXT && f.spec.type != KIT_FIELD_DISPLAY) return 0;
    f.text = buffer;
    f.max_length = std::max(max_length, 0);
    f.edit_pos = buffer ? int(std::strlen(buffer)) : 0;
    return 1;
}

int kit_form_set_cursor(kit_window* w, int field) {
    if (!valid(w, field) || !selectable(w->fields[size_t(field)])) return 0;
    move_cursor(w, field);
    return 1;
}

int kit_form_cursor(const kit_window* w) { return w->cursor; }

void kit_form_set_key_function(kit_window* w, kit_key_function fn) { w->key_function = std::move(fn); }

void kit_form_exit(kit_window* w, int code) {
    w->exit_requested = true;
    w->exit_code = code;
}

int inter_field_grid(kit_window* w, uint16_t key) {
    if (key != key_codes::up && key != key_codes::down && key != key_codes::left && key != key_codes::right) return 0;
    if (!valid(w, w->cursor)) return 0;
    const kit_field& here = w->fields[size_t(w->cursor)];
    bool vertical = key == key_codes::up || key == key_codes::down;
    if (!vertical && here.spec.type == KIT_FIELD_TEXT) return 0;  // moves inside the text
    int sign = key == key_codes::down || key == key_codes::right ? 1 : -1;
    int best = -1;
    long best_score = 0;
    for (int i = 0; i < int(w->fields.size()); ++i) {
        const kit_field& f = w->fields[size_t(i)];
        if (i == w->cursor || !selectable(f)) continue;
        int along = vertical ? f.spec.row - here.spec.row : f.spec.col - here.spec.col;
        int across = vertical ? f.spec.col - here.spec.col : f.spec.row - here.spec.row;
        if (along * sign <= 0 || (!vertical && across != 0)) continue;
        // Nearest row (or column) first, then the nearest across it.
        long score = long(std::abs(along)) * 1000 + std::abs(across);
        if (best < 0 || score < best_score) {
            best = i;
            best_score = score;
        }
    }
    if (best >= 0) move_cursor(w, best);
    return 1;
}
