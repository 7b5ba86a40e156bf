// The text-editor field: the text as lines, the cursor, the view on it, and the
// drawing of the rows that changed.
#include "pc/kit/kit_editor.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "pc/bios/key_codes.h"
#include "pc/kit/kit_state.h"

using namespace kit_internal;

struct kit_editor {
    kit_window* window = nullptr;
    int field = 0;
    int rows = 1, cols = 1;
    std::vector<std::string> lines{std::string()};
    int row = 0, col = 0;   // the cursor
    int top = 0, left = 0;  // the first line and column in view
    kit_editor_key_function key_function;
    // Lines to draw again; first > last: none.
    int dirty_first = INT_MAX, dirty_last = -1;
};

namespace {

constexpr int piece = 1000;

void mark(kit_editor* e, int first, int last) {
    e->dirty_first = std::min(e->dirty_first, first);
    e->dirty_last = std::max(e->dirty_last, last);
}

int line_length(const kit_editor* e, int row) { return int(e->lines[size_t(row)].size()); }

void draw_row(kit_editor* e, int r) {
    const kit_window* w = e->window;
    const kit_field& f = w->fields[size_t(e->field)];
    int line = e->top + r;
    int screen_row = w->row + w->edge() + f.spec.row + r;
    int screen_col = w->col + w->edge() + f.spec.col;
    const std::string* text = line < int(e->lines.size()) ? &e->lines[size_t(line)] : nullptr;
    for (int c = 0; c < e->cols; ++c) {
        int at = e->left + c;
        uint8_t ch = text && at < int(text->size()) ? uint8_t((*text)[size_t(at)]) : ' ';
        bool cursor = line == e->row && at == e->col;
        kit_put_cell(screen_row, screen_col + c, ch ? ch : ' ',
                     w->colors[cursor ? KIT_COLOR_CURSOR : KIT_COLOR_NORMAL]);
    }
}

// Brings the cursor into view and draws what changed.
void settle(kit_editor* e, int old_row) {
    e->row = std::clamp(e->row, 0, int(e->lines.size()) - 1);
    e->col = std::clamp(e->col, 0, line_length(e, e->row));
    int top = e->top, left = e->left;
    if (e->row < e->top) e->top = e->row;
    if (e->row >= e->top + e->rows) e->top = e->row - e->rows + 1;
    if (e->col < e->left) e->left = e->col;
    if (e->col >= e->left + e->cols) e->left = e->col - e->cols + 1;
    mark(e, old_row, old_row);
    mark(e, e->row, e->row);
    if (top != e->top || left != e->left) mark(e, e->top, e->top + e->rows - 1);
    if (e->window->shown) {
        int first = std::max(e->dirty_first, e->top), last = std::min(e->dirty_last, e->top + e->rows - 1);
        for (int line = first; line <= last; ++line) draw_row(e, line - e->top);
    }
    e->dirty_first = INT_MAX;
    e->dirty_last = -1;
}

void insert_bytes(kit_editor* e, const char* bytes, size_t n) {
    std::string& line = e->lines[size_t(e->row)];
    std::string tail = line.substr(size_t(e->col));
    line.resize(size_t(e->col));
    for (size_t i = 0; i < n; ++i) {
        if (bytes[i] != '\n') {
            e->lines[size_t(e->row)] += bytes[i];
            ++e->col;
            continue;
        }
        e->lines.insert(e->lines.begin() + e->row + 1, std::string());
        ++e->row;
        e->col = 0;
    }
    e->lines[size_t(e->row)] += tail;
}

}  // namespace

namespace kit_internal {

std::shared_ptr<kit_editor> make_editor(kit_window* w, int field, int rows, int cols) {
    auto e = std::make_shared<kit_editor>();
    e->window = w;
    e->field = field;
    e->rows = std::max(rows, 1);
    e->cols = std::max(cols, 1);
    return e;
}

void draw_editor(kit_editor* e) {
    for (int r = 0; r < e->rows; ++r) draw_row(e, r);
}

bool editor_key(kit_editor* e, uint16_t key) {
    if (e->key_function && e->key_function(e, key)) return true;
    if (key == key_codes::up) kit_editor_move(e, -1, 0);
    else if (key == key_codes::down) kit_editor_move(e, 1, 0);
    else if (key == key_codes::left) kit_editor_move(e, 0, -1);
    else if (key == key_codes::right) kit_editor_move(e, 0, 1);
    else if (key == key_codes::page_up) kit_editor_page_up(e);
    else if (key == key_codes::page_down) kit_editor_page_down(e);
    else if (key == key_codes::ctrl_page_up) kit_editor_start(e);
    else if (key == key_codes::ctrl_page_down) kit_editor_end(e);
    else return false;
    return true;
}

}  // namespace kit_internal

kit_editor* kit_editor_of(kit_window* w, int field) {
    if (!w || field < 0 || field >= int(w->fields.size())) return nullptr;
    return w->fields[size_t(field)].editor.get();
}

void kit_editor_clear(kit_editor* e) {
    if (!e) return;
    int lines = int(e->lines.size());
    e->lines.assign(1, std::string());
    e->row = e->col = e->top = e->left = 0;
    mark(e, 0, std::max(lines, e->rows) - 1);
    settle(e, 0);
}

void kit_editor_move(kit_editor* e, int rows, int cols) {
    if (!e) return;
    int old = e->row;
    e->row = std::clamp(e->row + rows, 0, int(e->lines.size()) - 1);
    e->col = std::clamp(e->col + cols, 0, line_length(e, e->row));
    settle(e, old);
}

void kit_editor_page_up(kit_editor* e) {
    if (!e) return;
    int old = e->row;
    e->top = std::max(0, e->top - e->rows);
    e->row = std::max(0, e->row - e->rows);
    mark(e, e->top, e->top + e->rows - 1);
    settle(e, old);
}

void kit_editor_page_down(kit_editor* e) {
    if (!e) return;
    int old = e->row, last = int(e->lines.size()) - 1;
    e->top = std::clamp(e->top + e->rows, 0, std::max(0, last - e->rows + 1));
    e->row = std::min(last, e->row + e->rows);
    mark(e, e->top, e->top + e->rows - 1);
    settle(e, old);
}

void kit_editor_start(kit_editor* e) {
    if (!e) return;
    int old = e->row;
    e->row = e->col = 0;
    settle(e, old);
}

void kit_editor_end(kit_editor* e) {
    if (!e) return;
    int old = e->row;
    e->row = int(e->lines.size()) - 1;
    e->col = line_length(e, e->row);
    settle(e, old);
}

int kit_editor_insert(kit_editor* e, const char* bytes, int n) {
    if (!e || n < 0 || (n > 0 && !bytes)) return 0;
    int old = e->row;
    bool new_lines = std::find(bytes, bytes + n, '\n') != bytes + n;
    insert_bytes(e, bytes, size_t(n));
    // Lines below move down when a line end came in.
    mark(e, old, new_lines ? INT_MAX - 1 : e->row);
    settle(e, old);
    return 1;
}

int kit_editor_delete_at(kit_editor* e, int row, int col) {
    if (!e || row < 0 || row >= int(e->lines.size()) || col < 0 || col > line_length(e, row)) return 0;
    int old = e->row;
    std::string& line = e->lines[size_t(row)];
    if (col < int(line.size())) {
        line.erase(size_t(col), 1);
        if (e->row == row && e->col > col) --e->col;
        mark(e, row, row);
    } else {
        if (row + 1 >= int(e->lines.size())) return 0;
        if (e->row == row + 1) e->col += int(line.size());
        line += e->lines[size_t(row) + 1];
        e->lines.erase(e->lines.begin() + row + 1);
        if (e->row > row) --e->row;
        mark(e, row, INT_MAX - 1);
    }
    settle(e, old);
    return 1;
}

long kit_editor_load(kit_editor* e, crt::FILE* f) {
    if (!e || !f) return 0;
    int old_row = e->row, old_col = e->col;
    int last = int(e->lines.size()) - 1;
    e->row = last;
    e->col = line_length(e, last);
    long total = 0;
    char buffer[piece];
    for (size_t got; (got = crt::fread(buffer, 1, piece, f)) > 0;) {
        insert_bytes(e, buffer, got);
        total += long(got);
    }
    // The text grew at its end; the cursor stays where it was.
    e->row = old_row;
    e->col = old_col;
    mark(e, last, INT_MAX - 1);
    settle(e, old_row);
    return total;
}

long kit_editor_write(kit_editor* e, crt::FILE* f) {
    if (!e || !f) return -1;
    long total = 0;
    for (size_t i = 0; i < e->lines.size(); ++i) {
        std::string out;
        for (char ch : e->lines[i])
            if (ch) out += ch;
        if (i + 1 < e->lines.size()) out += '\n';
        if (crt::fwrite(out.data(), 1, out.size(), f) != out.size()) return -1;
        total += long(out.size());
    }
    if (crt::fflush(f) != 0 || crt::ferror(f)) return -1;
    return total;
}

void kit_editor_cursor(const kit_editor* e, int* row, int* col) {
    if (row) *row = e ? e->row : 0;
    if (col) *col = e ? e->col : 0;
}

void kit_editor_view(const kit_editor* e, int* top, int* left) {
    if (top) *top = e ? e->top : 0;
    if (left) *left = e ? e->left : 0;
}

int kit_editor_lines(const kit_editor* e) { return e ? int(e->lines.size()) : 0; }

void kit_editor_set_key_function(kit_editor* e, kit_editor_key_function fn) {
    if (e) e->key_function = std::move(fn);
}
