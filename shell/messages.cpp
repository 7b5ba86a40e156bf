/*
 * Shows text boxes over the shell's screens and wraps the bell, the mouse pointer and the check of
 * typed file names. message_box and status_popup copy their text into a member, let split cut it
 * at the bars and let build turn the lines into a window. message_box waits and destroys its
 * window; status_popup returns it to the caller, who must destroy it. lines_ and line_count_ are
 * shared, so a split serves only the build that follows it.
 */
#include "shell/messages.h"

#include <cstdio>
#include <cstring>

#include "common/file_names.h"
#include "pc/crt/crt.h"
#include "pc/crt/stdio.h"
#include "pc/kit/kit_form.h"
#include "pc/kit/kit_keys.h"
#include "pc/kit/kit_window.h"

namespace gridward {

namespace {

int seconds_now() {
    crt::regs r;
    r.ah = 0x2C;
    crt::intdos(&r, &r);
    return r.dh;
}

bool mouse_driver_present() {
    pc::far_ptr v = crt::getvect(0x33);
    // A vector that points at an IRET (CFh) is only a stub: INT 33h would leave the registers as
    // they were, and drain_right_button would see BX = 1 for ever.
    return !v.null() && crt::peekb(v.seg, v.off) != 0xCF;
}

}  // namespace

void ring_bell() { crt::printf("\a"); }

void mouse_pointer_hide() {
    crt::regs r;
    r.ax = 2;
    crt::int86(0x33, &r, &r);
}

void mouse_pointer_show() {
    crt::regs r;
    r.ax = 1;
    crt::int86(0x33, &r, &r);
}

int drain_right_button() {
    if (!mouse_driver_present()) return 0;
    int any = 0;
    for (;;) {
        crt::regs r;
        r.ax = 5;
        r.bx = 1;
        // Gives the right button's presses since the last such call and clears the count, so the
        // loop ends once none are left.
        crt::int86(0x33, &r, &r);
        if (r.bx == 0) return any;
        any = 1;
    }
}

// Cuts the text in place and keeps pointers into it, so the buffer must outlive the window.
// "AB|CDE" becomes two lines and gives the width 3.
int messages::split(char* text) {
    line_count_ = 0;
    int widest = 0;
    char* line = text;
    // A text of more than 21 lines is cut to 21.
    while (line && line_count_ < message_max_lines) {
        char* bar = std::strchr(line, '|');
        if (bar) *bar = 0;
        lines_[line_count_++] = line;
        int w = int(std::strlen(line));
        if (w > widest) widest = w;
        line = bar ? bar + 1 : nullptr;
    }
    return widest;
}

kit_window* messages::build(int text_width, int rows) {
    kit_window* w = kit_window_create(&sedwin_Class);
    char format[64];
    for (int i = 0; i < line_count_; ++i) {
        std::snprintf(format, sizeof format, "@p[%d,1]@fpd3[@[%d,#]]", i, text_width);
        kit_window_add_format(w, format);
        kit_field_bind_text(w, kit_field_count(w) - 1, lines_[i], text_width);
    }
    int width = text_width + 2;
    // Centres the box on 80 by 25 characters: 2 rows with a text width of 31 give row (23 - 2) / 2
    // = 10 and column (78 - 33) / 2 = 22.
    kit_window_set_position(w, (23 - rows) / 2, (78 - width) / 2);
    kit_window_set_size(w, rows, width);
    kit_window_set_border(w, &bd_box);
    kit_window_set_explode(w, &exp_std);
    return w;
}

int messages::message_box(const char* text, int seconds, int beep, const char* label1, const char* label2,
                          const char* label3) {
    std::snprintf(box_text_, sizeof box_text_, "%s", text);
    int width = split(box_text_);
    char buttons[160] = {};
    int buttons_width = 0;
    if (seconds == 0) {
        static char gap[] = "  ";
        if (line_count_ < message_max_lines) lines_[line_count_++] = gap;
        if (!label1 || !*label1) {
            label1 = " Press any key... ";
            label2 = "";
        }
        // The buttons take the row after the last line. Labels Yes and No need 3 + 6 + 2 + 4 + 2 =
        // 17 columns, and a narrower box is widened to that.
        int at = std::snprintf(buttons, sizeof buttons, "@p[%d,2]@fh1[ %s ]", line_count_, label1);
        buttons_width = int(std::strlen(label1)) + 6;
        if (label2 && *label2) {
            at += std::snprintf(buttons + at, sizeof buttons - size_t(at), "  @fh1[ %s ]", label2);
            buttons_width += int(std::strlen(label2)) + 4;
            if (label3 && *label3) {
                std::snprintf(buttons + at, sizeof buttons - size_t(at), "  @fh1[ %s ]", label3);
                buttons_width += int(std::strlen(label3)) + 4;
            }
        }
        buttons_width += 2;
        if (buttons_width > width) width = buttons_width;
    }
    int rows = line_count_ + (seconds == 0 ? 1 : 0);
    kit_window* w = build(width, rows);
    if (seconds == 0) kit_window_add_format(w, buttons);
    kit_window_set_colors(w, 0x4F, 0x4F, 0x4E, 0x4E, 0x4F);
    kit_window_set_mouse(w, &sedmou_GreedyClick);
    kit_window_paint(w, KIT_PAINT_ALL);
    if (beep) ring_bell();
    int result = 0;
    if (seconds > 0) {
        // Waits for a second of the clock: at 58 a box of 3 seconds ends at 1. seconds must stay
        // below 60, as 60 would match at once.
        int target = (seconds_now() + seconds) % 60;
        while (seconds_now() != target) {
            if (kit_key_waiting()) {
                kit_read_key();  // the key closes the box and does nothing else
                break;
            }
            crt::relax();
        }
    } else {
        result = kit_window_run(w);
    }
    kit_window_destroy(w);
    return result;
}

kit_window* messages::status_popup(const char* text) {
    // A buffer apart from box_text_, so a message box can open over the popup without changing its
    // text.
    std::snprintf(popup_text_, sizeof popup_text_, "%s", text);
    int width = split(popup_text_);
    kit_window* w = build(width, line_count_);
    kit_window_set_colors(w, 0x4F, 0x4F, 0x4E, 0, 0);
    kit_window_set_mouse(w, &sedmou_Click);
    kit_window_paint(w, KIT_PAINT_ALL);
    return w;
}

// The lambdas capture nothing and find the object through data, so msg must outlive the notices.
link_notices message_notices(messages& msg) {
    link_notices n;
    n.data = &msg;
    n.message_box = [](void* data, const char* text, int seconds) {
        static_cast<messages*>(data)->message_box(text, seconds, 1, "", "", "");
    };
    n.show_popup = [](void* data, const char* text) { return static_cast<messages*>(data)->status_popup(text); };
    n.remove_popup = [](void*, kit_window* popup) { kit_window_destroy(popup); };
    return n;
}

int messages::file_name_entry(const char* name, int quiet) {
    const char* problem = nullptr;
    if (!*name) problem = "File name required.";
    else if (std::strpbrk(name, "./:\\")) problem = "Invalid file name.";
    // A device's name is no file: DOS would send what is written to the UPS, the
    // printer or the screen.
    else if (dos_device_name(name)) problem = "Invalid file name.";
    if (!problem) return 1;
    if (quiet) ring_bell();
    else message_box(problem, 2, 1, "", "", "");
    return 0;
}

}  // namespace gridward
