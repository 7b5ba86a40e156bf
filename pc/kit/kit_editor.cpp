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
    int top_piece = 0;      // wrapping: the piece of line `top` in the first row
    bool wrap = false, view_only = false;
    kit_editor_key_function key_function;
    // Lines to draw again; first > last: none.
    int dirty_first = INT_MAX, dirty_last = -1;
};

namespace {

constexpr int piece = 1000;

// A row of the field: a line, or with wrapping one piece of a line (`cols`
// characters from piece x cols on).
struct place {
    int line = 0, piece = 0;
};

bool before(place a, place b) { return a.line < b.line || (a.line == b.line && a.piece < b.piece); }

void mark(kit_editor* e, int first, int last) {
    e->dirty_first = std::min(e->dirty_first, first);
    e->dirty_last = std::max(e->dirty_last, last);
}

int line_length(const kit_editor* e, int row) { return int(e->lines[size_t(row)].size()); }
int last_line(const kit_editor* e) { return int(e->lines.size()) - 1; }

// The rows a line takes: one, or with wrapping one for each `cols` characters.
int pieces(const kit_editor* e, int line) {
    int n = line_length(e, line);
    return e->wrap && n > e->cols ? (n + e->cols - 1) / e->cols : 1;
}

// The row that shows column `col` of `line`; past the end of a full last piece
// the cursor stays on that piece, as a terminal's does in its last column.
place place_of(const kit_editor* e, int line, int col) {
    if (!e->wrap) return {line, 0};
    return {line, std::min(col / e->cols, pieces(e, line) - 1)};
}

place last_place(const kit_editor* e) { return {last_line(e), pieces(e, last_line(e)) - 1}; }

// `n` rows on from p (back when negative), stopping at the ends of the text.
place step(const kit_editor* e, place p, int n) {
    if (!e->wrap) return {std::clamp(p.line + n, 0, last_line(e)), 0};
    while (n > 0) {
        int rest = pieces(e, p.line) - 1 - p.piece;
        if (n <= rest) return {p.line, p.piece + n};
        if (p.line == last_line(e)) return {p.line, p.piece + rest};
        n -= rest + 1;
        p = {p.line + 1, 0};
    }
    while (n < 0) {
        if (-n <= p.piece) return {p.line, p.piece + n};
        if (p.line == 0) return {0, 0};
        n += p.piece + 1;
        p = {p.line - 1, pieces(e, p.line - 1) - 1};
    }
    return p;
}

// The first row of the last full field of the text.
place last_top(const kit_editor* e) { return step(e, last_place(e), -(e->rows - 1)); }

int longest_line(const kit_editor* e) {
    size_t n = 0;
    for (const std::string& line : e->lines) n = std::max(n, line.size());
    return int(n);
}

void draw_piece(kit_editor* e, int r, place p) {
    const kit_window* w = e->window;
    const kit_field& f = w->fields[size_t(e->field)];
    int screen_row = w->row + w->edge() + f.spec.row + r;
    int screen_col = w->col + w->edge() + f.spec.col;
    const std::string* text = p.line <= last_line(e) ? &e->lines[size_t(p.line)] : nullptr;
    int first = e->wrap ? p.piece * e->cols : e->left;
    // The cursor's cell; with wrapping it stays inside its piece.
    int cursor = -1;
    if (!e->view_only && p.line == e->row && p.piece == place_of(e, e->row, e->col).piece)
        cursor = e->wrap ? std::min(e->col - first, e->cols - 1) : e->col - first;
    for (int c = 0; c < e->cols; ++c) {
        int at = first + c;
        uint8_t ch = text && at < int(text->size()) ? uint8_t((*text)[size_t(at)]) : ' ';
        kit_put_cell(screen_row, screen_col + c, ch ? ch : ' ',
                     e->window->colors[c == cursor ? KIT_COLOR_CURSOR : KIT_COLOR_NORMAL]);
    }
}

// Draws the field's rows whose lines are marked (all: every row).
void draw_rows(kit_editor* e, bool all) {
    place p{e->top, e->top_piece};
    for (int r = 0; r < e->rows; ++r) {
        if (all || (p.line >= e->dirty_first && p.line <= e->dirty_last)) draw_piece(e, r, p);
        // Rows below the text count as the lines after the last.
        bool in_text = p.line < last_line(e) || (p.line == last_line(e) && p.piece + 1 < pieces(e, p.line));
        p = in_text ? step(e, p, 1) : place{p.line + 1, 0};
    }
}

// Keeps the cursor inside the text and, unless the view is the user's to move,
// brings the cursor into view; draws what changed.
void settle(kit_editor* e, int old_row) {
    e->row = std::clamp(e->row, 0, last_line(e));
    e->col = std::clamp(e->col, 0, line_length(e, e->row));
    e->top = std::clamp(e->top, 0, last_line(e));
    e->top_piece = std::clamp(e->top_piece, 0, pieces(e, e->top) - 1);
    if (e->wrap) e->left = 0;
    int top = e->top, top_piece = e->top_piece, left = e->left;
    if (!e->view_only) {
        place cursor = place_of(e, e->row, e->col), view{e->top, e->top_piece};
        if (before(cursor, view)) view = cursor;
        if (before(step(e, view, e->rows - 1), cursor)) view = step(e, cursor, -(e->rows - 1));
        e->top = view.line;
        e->top_piece = view.piece;
        if (!e->wrap && e->col < e->left) e->left = e->col;
        if (!e->wrap && e->col >= e->left + e->cols) e->left = e->col - e->cols + 1;
    }
    mark(e, old_row, old_row);
    mark(e, e->row, e->row);
    bool moved = top != e->top || top_piece != e->top_piece || left != e->left;
    if (e->window->shown) draw_rows(e, moved);
    e->dirty_first = INT_MAX;
    e->dirty_last = -1;
}

// The view `rows` rows on (back when negative); forward it stops where the
// last row of the text is the field's last.
void move_view(kit_editor* e, int rows) {
    place from{e->top, e->top_piece}, view = step(e, from, rows), end = last_top(e);
    if (rows > 0 && before(end, view)) view = before(end, from) ? from : end;
    e->top = view.line;
    e->top_piece = view.piece;
}

// The cursor `rows` rows on, keeping its column inside the row as far as the
// new row reaches.
void move_cursor_rows(kit_editor* e, int rows) {
    place from = place_of(e, e->row, e->col), to = step(e, from, rows);
    int x = e->wrap ? std::min(e->col - from.piece * e->cols, e->cols - 1) : e->col;
    e->row = to.line;
    e->col = std::min((e->wrap ? to.piece * e->cols : 0) + x, line_length(e, e->row));
}

// A view-only field: the view moved by the user's keys, `rows` rows and `cols`
// columns, inside the text.
void scroll_view(kit_editor* e, int rows, int cols) {
    move_view(e, rows);
    if (!e->wrap) e->left = std::clamp(e->left + cols, 0, std::max(0, longest_line(e) - e->cols));
    mark(e, e->top, INT_MAX - 1);
    settle(e, e->row);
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

void draw_editor(kit_editor* e) { draw_rows(e, true); }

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
    e->row = e->col = e->top = e->top_piece = e->left = 0;
    mark(e, 0, std::max(lines, e->rows) - 1);
    settle(e, 0);
}

void kit_editor_move(kit_editor* e, int rows, int cols) {
    if (!e) return;
    if (e->view_only) return scroll_view(e, rows, cols);
    int old = e->row;
    if (rows) move_cursor_rows(e, rows);
    e->col = std::clamp(e->col + cols, 0, line_length(e, e->row));
    settle(e, old);
}

void kit_editor_page_up(kit_editor* e) {
    if (!e) return;
    if (e->view_only) return scroll_view(e, -e->rows, 0);
    int old = e->row;
    move_view(e, -e->rows);
    move_cursor_rows(e, -e->rows);
    mark(e, e->top, INT_MAX - 1);
    settle(e, old);
}

void kit_editor_page_down(kit_editor* e) {
    if (!e) return;
    if (e->view_only) return scroll_view(e, e->rows, 0);
    int old = e->row;
    move_view(e, e->rows);
    move_cursor_rows(e, e->rows);
    mark(e, e->top, INT_MAX - 1);
    settle(e, old);
}

void kit_editor_start(kit_editor* e) {
    if (!e) return;
    int old = e->row;
    if (e->view_only) {
        e->top = e->top_piece = e->left = 0;
        mark(e, 0, INT_MAX - 1);
    } else {
        e->row = e->col = 0;
    }
    settle(e, old);
}

void kit_editor_end(kit_editor* e) {
    if (!e) return;
    int old = e->row;
    if (e->view_only) {
        place end = last_top(e);
        e->top = end.line;
        e->top_piece = end.piece;
        e->left = 0;
        mark(e, e->top, INT_MAX - 1);
    } else {
        e->row = last_line(e);
        e->col = line_length(e, e->row);
    }
    settle(e, old);
}

int kit_editor_insert(kit_editor* e, const char* bytes, int n) {
    if (!e || n < 0 || (n > 0 && !bytes)) return 0;
    int old = e->row, old_pieces = pieces(e, old);
    bool new_lines = std::find(bytes, bytes + n, '\n') != bytes + n;
    insert_bytes(e, bytes, size_t(n));
    // Lines below move down when a line end came in, or a wrapped line grew a row.
    mark(e, old, new_lines || pieces(e, old) != old_pieces ? INT_MAX - 1 : e->row);
    settle(e, old);
    return 1;
}

int kit_editor_delete_at(kit_editor* e, int row, int col) {
    if (!e || row < 0 || row >= int(e->lines.size()) || col < 0 || col > line_length(e, row)) return 0;
    int old = e->row;
    std::string& line = e->lines[size_t(row)];
    if (col < int(line.size())) {
        int old_pieces = pieces(e, row);
        line.erase(size_t(col), 1);
        if (e->row == row && e->col > col) --e->col;
        mark(e, row, pieces(e, row) != old_pieces ? INT_MAX - 1 : row);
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

void kit_editor_set_wrap(kit_editor* e, int wrap) {
    if (!e || e->wrap == (wrap != 0)) return;
    e->wrap = wrap != 0;
    e->top_piece = e->left = 0;
    mark(e, 0, INT_MAX - 1);
    settle(e, e->row);
}

void kit_editor_set_view_only(kit_editor* e, int view_only) {
    if (!e || e->view_only == (view_only != 0)) return;
    e->view_only = view_only != 0;
    mark(e, 0, INT_MAX - 1);
    settle(e, e->row);
}
