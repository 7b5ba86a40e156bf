#pragma once
// Every message gridward shows: a centred box that stays a few seconds (or, with
// 0 seconds, until a button is chosen), a popup that stays while a long job runs,
// the check of a typed file name, and the mouse pointer routines.
#include <cstdint>

#include "link/link_notices.h"

struct kit_window;

namespace gridward {

constexpr int message_max_lines = 21;

class messages {
public:
    // seconds > 0: shown that long (between seconds - 1 and seconds), or until a
    // key, which is taken; result 0. seconds 0: modal, the chosen button's code.
    int message_box(const char* text, int seconds, int beep, const char* label1, const char* label2,
                    const char* label3);
    // Drawn and returned at once; the caller destroys it.
    kit_window* status_popup(const char* text);
    // 1 when a typed base name may be used; else 0 with a message (or, quiet, the bell).
    int file_name_entry(const char* name, int quiet);

private:
    // Splits `text` at "|" into lines (at most 21); the box's width of text.
    int split(char* text);
    kit_window* build(int buttons_row_width, int rows);

    char box_text_[1024] = {};
    char popup_text_[201] = {};
    char* lines_[message_max_lines] = {};
    int line_count_ = 0;
};

// The link's notices shown by `msg`: its boxes ring the bell and have no buttons.
link_notices message_notices(messages& msg);

void mouse_pointer_hide();
void mouse_pointer_show();
// Forgets right-button clicks made before now: 1 when there were any.
int drain_right_button();
void ring_bell();

}  // namespace gridward
