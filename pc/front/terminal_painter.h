#pragma once
// A text page as terminal output: ANSI colours (or the monochrome attributes as
// underline, bold and reverse), code page 437 as UTF-8, and after the first
// picture only the cells that changed.
#include <string>

#include "pc/devices/text_screen.h"

namespace pc {

class screen_painter {
public:
    // The output that turns the last picture painted into `s`.
    std::string paint(const text_screen& s);
    // The next paint clears the terminal and draws everything.
    void invalidate() { valid_ = false; }
    // The size of the host terminal: cells outside it are not drawn, so a small
    // terminal shows the top left of the screen instead of wrapped lines.
    void set_viewport(int rows, int columns);

private:
    text_screen last_;
    bool valid_ = false;
    int view_rows_ = text_screen::rows, view_columns_ = text_screen::columns;
};

}  // namespace pc
