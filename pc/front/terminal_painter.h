#pragma once
// A text page as terminal output: ANSI colours (or the monochrome attributes as
// underline, bold and reverse), code page 437 as UTF-8, and after the first
// picture only the cells that changed.
#include <string>
#include <string_view>

#include "pc/devices/text_screen.h"

namespace pc {

class screen_painter {
public:
    // The output that turns the last picture painted into `s`, with a status
    // line (shown in reverse video below the screen when the terminal has a row
    // to spare, else on its last row, over the screen's text there).
    std::string paint(const text_screen& s, std::string_view status = {});
    // The next paint clears the terminal and draws everything.
    void invalidate() { valid_ = false; }
    // The size of the host terminal: cells outside it are not drawn, so a small
    // terminal shows the top left of the screen instead of wrapped lines.
    void set_viewport(int rows, int columns);

private:
    int status_row() const;

    text_screen last_;
    std::string last_status_;
    bool valid_ = false;
    int view_rows_ = text_screen::rows, view_columns_ = text_screen::columns;
};

}  // namespace pc
