#include "pc/front/terminal_painter.h"

#include <algorithm>

#include "pc/front/cp437.h"

namespace pc {
namespace {

// ANSI numbers its colours red-green-blue from bit 0; the PC blue-green-red.
constexpr int ansi_of_cga[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void append_number(std::string& out, int n) {
    char buf[12];
    int len = 0;
    do buf[len++] = char('0' + n % 10);
    while (n /= 10);
    while (len) out += buf[--len];
}

void append_position(std::string& out, int row, int col) {
    out += "\x1b[";
    append_number(out, row + 1);
    out += ';';
    append_number(out, col + 1);
    out += 'H';
}

// The SGR for an attribute. Colour: the blink bit gives a bright background rather
// than blinking, as programs that use it mostly switch blinking off. `blank` when a
// monochrome attribute shows nothing of the character.
std::string pen_for(uint8_t a, bool monochrome, bool& blank) {
    std::string s = "\x1b[0";
    blank = false;
    if (monochrome) {
        uint8_t fg = a & attr_bit::foreground & ~attr_bit::intensity;
        if ((a & attr_bit::mono_colours) == attr_bit::mono_reverse)
            s += ";7";
        else if (fg == 0)
            blank = true;
        else {
            if (fg == attr_bit::mono_underline) s += ";4";
            if (a & attr_bit::intensity) s += ";1";
        }
    } else {
        int fg = a & attr_bit::foreground, bg = (a & attr_bit::background) >> 4 | (a & attr_bit::blink ? 8 : 0);
        s += ';';
        append_number(s, fg < 8 ? 30 + ansi_of_cga[fg] : 90 + ansi_of_cga[fg - 8]);
        s += ';';
        append_number(s, bg < 8 ? 40 + ansi_of_cga[bg] : 100 + ansi_of_cga[bg - 8]);
    }
    s += 'm';
    return s;
}

}  // namespace

void screen_painter::set_viewport(int rows, int columns) {
    if (rows == view_rows_ && columns == view_columns_) return;
    view_rows_ = rows;
    view_columns_ = columns;
    valid_ = false;
}

int screen_painter::status_row() const {
    return view_rows_ > text_screen::rows ? text_screen::rows : view_rows_ - 1;
}

std::string screen_painter::paint(const text_screen& s, std::string_view status) {
    // Most pictures of an idle PC are the one shown: a compare of the whole is cheap.
    if (valid_ && s == last_ && status == last_status_) return {};
    // A status line that comes, goes or changes is rare (a mode set): all is drawn again.
    bool full = !valid_ || s.monochrome != last_.monochrome || status != last_status_;
    int rows = std::clamp(view_rows_, 0, int(text_screen::rows));
    int cols = std::clamp(view_columns_, 0, int(text_screen::columns));
    int status_at = status.empty() ? -1 : status_row();
    if (status_at >= 0 && status_at < rows) rows = status_at;

    // Every run of changed cells starts with a cursor position, so nothing relies on
    // the terminal wrapping and the last column never pushes the cursor on.
    std::string cells, pen;
    int at_row = -1, at_col = -1;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            uint8_t ch = s.chars[r][c], a = s.attrs[r][c];
            if (!full && ch == last_.chars[r][c] && a == last_.attrs[r][c]) continue;
            if (r != at_row || c != at_col) append_position(cells, r, c);
            bool blank;
            std::string p = pen_for(a, s.monochrome, blank);
            if (p != pen) cells += pen = p;
            append_utf8(cells, blank ? U' ' : cp437_to_unicode(ch));
            at_row = r;
            at_col = c + 1;
        }
    }

    std::string out;
    if (full)
        out = "\x1b[?25l\x1b[0m\x1b[2J";
    else if (!cells.empty())
        out = "\x1b[?25l";
    out += cells;
    if (full && status_at >= 0) {
        append_position(out, status_at, 0);
        out += "\x1b[0;7m";
        std::string line(status.substr(0, size_t(cols)));
        line.resize(size_t(cols), ' ');
        out += line;
        out += "\x1b[0m";
    }
    bool cursor_changed = s.cursor_visible != last_.cursor_visible || s.cursor_row != last_.cursor_row ||
                          s.cursor_col != last_.cursor_col;
    if (!out.empty() || cursor_changed) {
        bool shown = s.cursor_visible && s.cursor_row >= 0 && s.cursor_row < rows && s.cursor_col >= 0 &&
                     s.cursor_col < cols;
        if (shown) {
            append_position(out, s.cursor_row, s.cursor_col);
            out += "\x1b[?25h";
        } else {
            out += "\x1b[?25l";
        }
    }
    last_ = s;
    last_status_ = status;
    valid_ = true;
    return out;
}

}  // namespace pc
