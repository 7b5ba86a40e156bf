// MORE: standard input to standard output a screen at a time. After the
// screen's height less one line it shows "-- More --" and waits for a key; lines
// longer than the screen is wide count as the lines they take on it.
#include <string>

#include "pc/bios/bda.h"
#include "pc/command/interpreter.h"
#include "pc/crt/crt.h"

namespace pc::command {

namespace {
constexpr uint16_t read_at = 0x100, read_size = 0x100;
}  // namespace

void interpreter::more(const std::string& arg) {
    if (!trim(arg).empty()) {
        out("Too many parameters - " + words_of(arg)[0] + "\r\n");
        return;
    }
    int rows = crt::peekb(bda::segment, bda::video_rows) + 1;
    int columns = crt::peek(bda::segment, bda::video_columns);
    if (rows < 2) rows = 25;
    if (columns < 1) columns = 80;
    int lines = 0, column = 0;
    std::string shown;
    far_ptr buf = scratch(read_at);
    for (;;) {
        regs r;
        r.ah = 0x3F;
        r.bx = 0;
        r.cx = read_size;
        r.ds = buf.seg;
        r.dx = buf.off;
        crt::intdos(&r, &r);
        if (r.carry() || r.ax == 0) break;
        std::string piece(r.ax, 0);
        crt::movedata_from(piece.data(), buf, r.ax);
        bool ended = false;
        for (char c : piece) {
            if (c == ctrl_z) {
                ended = true;
                break;
            }
            // A full screen waits until there is more to show.
            if (lines >= rows - 1) {
                out(shown);
                shown.clear();
                out("-- More --");
                wait_for_console_key();
                out("\r\n");
                lines = 0;
            }
            shown += c;
            if (c == '\n') {
                ++lines;
                column = 0;  // the screen shows a lone LF as a new line too
            } else if (c == '\r') {
                column = 0;
            } else if (c == '\t') {
                column = (column / 8 + 1) * 8;
            } else if (c == '\b') {
                if (column > 0) --column;
            } else if (c != '\a') {
                ++column;
            }
            if (column >= columns) {
                ++lines;
                column = 0;
            }
        }
        out(shown);
        shown.clear();
        if (ended) break;
    }
}

}  // namespace pc::command
