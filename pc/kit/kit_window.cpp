// Windows: their settings, painting with save-under, the modal run, removal and
// destruction.
#include <algorithm>

#include "pc/kit/kit_state.h"

using namespace kit_internal;

const kit_window_class sedwin_Class{"sedwin_Class"};
const kit_border bd_box{"bd_box", {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3}};
const kit_explode exp_std{"exp_std", 3};
const kit_mouse_class sedmou_Click{"sedmou_Click", 0};
const kit_mouse_class sedmou_GreedyClick{"sedmou_GreedyClick", 1};

namespace {

// A box of `rows` x `cols` inside, top-left at (top, left), with or without its
// border, the inside blank.
void draw_box(const kit_window* w, int top, int left, int rows, int cols, bool frame, bool inside) {
    uint8_t attr = w->colors[KIT_COLOR_BORDER], fill = w->colors[KIT_COLOR_NORMAL];
    int e = w->edge();
    int bottom = top + rows + 2 * e - 1, right = left + cols + 2 * e - 1;
    if (frame && w->border) {
        const uint8_t* c = w->border->chars;
        kit_put_cell(top, left, c[0], attr);
        kit_put_cell(top, right, c[1], attr);
        kit_put_cell(bottom, left, c[2], attr);
        kit_put_cell(bottom, right, c[3], attr);
        for (int x = left + 1; x < right; ++x) {
            kit_put_cell(top, x, c[4], attr);
            kit_put_cell(bottom, x, c[4], attr);
        }
        for (int y = top + 1; y < bottom; ++y) {
            kit_put_cell(y, left, c[5], attr);
            kit_put_cell(y, right, c[5], attr);
        }
    }
    if (inside)
        for (int y = top + e; y <= bottom - e; ++y)
            for (int x = left + e; x <= right - e; ++x) kit_put_cell(y, x, ' ', fill);
}

// The window opens from its centre outwards.
void explode(const kit_window* w) {
    int steps = w->explode->steps;
    for (int i = 1; i < steps; ++i) {
        int rows = std::max(1, w->rows * i / steps), cols = std::max(1, w->cols * i / steps);
        int top = w->row + (w->rows - rows) / 2, left = w->col + (w->cols - cols) / 2;
        draw_box(w, top, left, rows, cols, true, true);
    }
}

}  // namespace

// The kit has one class of window, sedwin_Class: nothing depends on it.
kit_window* kit_window_create(const kit_window_class*) {
    auto w = std::make_unique<kit_window>();
    kit_window* p = w.get();
    current().windows.push_back(std::move(w));
    return p;
}

void kit_window_set_colors(kit_window* w, uint8_t normal, uint8_t border, uint8_t cursor, uint8_t button,
                           uint8_t button_cursor) {
    w->colors = {normal, border, cursor, button, button_cursor};
}

void kit_window_set_border(kit_window* w, const kit_border* border) { w->border = border; }

void kit_window_set_position(kit_window* w, int row, int col) {
    w->row = row;
    w->col = col;
}

void kit_window_set_size(kit_window* w, int rows, int cols) {
    w->rows = std::max(rows, 1);
    w->cols = std::max(cols, 1);
}

void kit_window_set_explode(kit_window* w, const kit_explode* effect) { w->explode = effect; }
void kit_window_set_mouse(kit_window* w, const kit_mouse_class* handler) { w->mouse = handler; }

void kit_window_add_text(kit_window* w, int row, int col, const char* text) {
    w->labels.push_back({row, col, text ? text : ""});
}

int kit_window_paint(kit_window* w, int mask) {
    if (!kit_display_driver()) return 0;
    if (!w->shown) {
        w->under = kit_save_area(w->top(), w->left(), w->bottom(), w->right());
        w->shown = true;
        if (w->explode) explode(w);
    }
    draw_box(w, w->row, w->col, w->rows, w->cols, mask & KIT_PAINT_BORDER, mask & KIT_PAINT_BACKGROUND);
    int e = w->edge();
    if (mask & KIT_PAINT_TEXT)
        for (const kit_label& l : w->labels) {
            int room = w->cols - l.col;
            if (l.row < 0 || l.row >= w->rows || room <= 0) continue;
            std::string text = l.text.substr(0, size_t(room));
            kit_put_text(w->row + e + l.row, w->col + e + l.col, text.c_str(), -1, w->colors[KIT_COLOR_NORMAL]);
        }
    if (mask & KIT_PAINT_FIELDS)
        for (int i = 0; i < int(w->fields.size()); ++i) draw_field(w, i);
    return 1;
}

int kit_window_shown(const kit_window* w) { return w->shown ? 1 : 0; }

void kit_window_remove(kit_window* w) {
    if (!w->shown) return;
    kit_restore_area(&w->under);
    w->shown = false;
    // Shown again, a form opens on its first field, whatever was chosen last
    // time: a confirmation always opens on its harmless first button.
    w->cursor = -1;
}

void kit_window_destroy(kit_window* w) {
    if (!w) return;
    kit_window_remove(w);
    auto& all = current().windows;
    all.erase(std::remove_if(all.begin(), all.end(), [w](const auto& p) { return p.get() == w; }), all.end());
}

int kit_window_run(kit_window* w) {
    if (!w->shown) kit_window_paint(w, KIT_PAINT_ALL);
    start_form(w);
    w->exit_requested = false;
    forget_clicks();
    while (!w->exit_requested) {
        uint16_t key = read_window_key(w);
        if (w->exit_requested) break;
        if (w->key_function && w->key_function(w, key)) continue;
        if (w->exit_requested) break;
        form_key(w, key);
    }
    return w->exit_code;
}
