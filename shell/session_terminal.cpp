#include "shell/session_terminal.h"

#include "link/ups_link.h"
#include "pc/bios/key_codes.h"
#include "pc/kit/kit_editor.h"
#include "pc/kit/kit_keys.h"

namespace gridward {

namespace {

// A right or middle click leaves the terminal as Esc does.
constexpr uint16_t leaving_clicks = KIT_MOUSE_RIGHT_EVENTS | KIT_MOUSE_MIDDLE_EVENTS;
constexpr uint8_t backspace = 0x08, line_feed = 0x0A;

// One received character into the window: a backspace erases the last one shown.
void show_received(serial_port& port, kit_editor* text) {
    uint8_t ch = uint8_t(port.serial_read(1)[0]);
    kit_editor_end(text);
    if (ch == backspace) {
        kit_editor_move(text, 0, -1);
        int row = 0, col = 0;
        kit_editor_cursor(text, &row, &col);
        kit_editor_delete_at(text, row, col);
        return;
    }
    char shown = char(session_shown_byte(ch));
    kit_editor_insert(text, &shown, 1);
}

}  // namespace

uint8_t session_key_byte(uint16_t key) {
    uint8_t scan = uint8_t(key >> 8);
    using namespace key_codes;
    if (scan == scan_caps_lock || scan == scan_num_lock || scan == scan_scroll_lock) return 0;
    return uint8_t(key & 0xFF);
}

uint8_t session_shown_byte(uint8_t received) {
    if (received >= 0x80) return 0;
    if (received < 0x20 && received != line_feed && received != backspace) return 0;
    return received;
}

uint16_t session_hook(serial_port& port, kit_editor* text, const ups_type_entry& type, int code) {
    switch (code) {
    case KIT_HOOK_START:
        start_command_line(port, type);
        return KIT_NO_KEY;
    case KIT_HOOK_WAIT_FIRST:
    case KIT_HOOK_WAIT: {
        if (port.serial_rx_count()) show_received(port, text);
        kit_mouse_event* mouse = kit_mouse_refresh();
        if (mouse->event & leaving_clicks) return key_codes::esc;
        return KIT_NO_KEY;
    }
    case KIT_HOOK_STOP:
        end_command_line(port, type);
        return KIT_NO_KEY;
    default:
        return KIT_NO_KEY;
    }
}

int session_key(serial_port& port, kit_editor* text, uint16_t key) {
    using namespace key_codes;
    switch (key) {
    case esc:
    case f1:
        return 0;  // the kit ends the window, or shows its help
    case up: kit_editor_move(text, -1, 0); return 1;
    case down: kit_editor_move(text, 1, 0); return 1;
    case page_up: kit_editor_page_up(text); return 1;
    case page_down: kit_editor_page_down(text); return 1;
    case ctrl_page_up: kit_editor_start(text); return 1;
    case ctrl_page_down: kit_editor_end(text); return 1;
    case home:
    case left:
    case right:
    case key_codes::end:
        return 1;
    default:
        break;
    }
    if (key >= KIT_MOUSE_LEFT_ELSEWHERE && key <= KIT_MOUSE_MOVED) return 1;
    kit_editor_end(text);
    port.serial_putc(session_key_byte(key));
    return 1;
}

}  // namespace gridward
