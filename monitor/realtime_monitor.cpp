#include "monitor/realtime_monitor.h"

#include <cstdio>

#include "analysis/frames.h"
#include "common/cnf_record.h"
#include "common/tsr_control.h"
#include "common/ups_codes.h"
#include "link/modem_link.h"
#include "link/ups_link.h"
#include "monitor/monitor_state.h"
#include "monitor/panels.h"
#include "monitor/poll_cycle.h"
#include "pc/bios/key_codes.h"
#include "pc/crt/crt.h"
#include "pc/gfx/gfx.h"
#include "pc/kit/kit_form.h"
#include "pc/kit/kit_keys.h"
#include "pc/kit/kit_window.h"
#include "shell/gridward_run.h"
#include "shell/messages.h"

namespace gridward {

namespace {

constexpr uint8_t mux_monitor_ends = 7;  // the resident ignores it

void fill_port_config(monitor_state& m, int index) {
    m.port = ups_port_config(index);
}

void refuse(gridward_run& run, const char* text, int seconds) { run.msg.message_box(text, seconds, 1, "", "", ""); }

// Waits for the resident's first good poll. 1 with the record's address; 0 when
// the user gave up with Esc or a right click (a resident that never polls must
// not hold the program).
int wait_for_resident_status(gridward_run& run, monitor_state& m) {
    kit_window* popup = run.msg.status_popup("Please wait...");
    kit_mouse_refresh()->event = KIT_MOUSE_CLEARED;
    int got = 0;
    for (;;) {
        crt::regs r = mux_request(m.mux_id, MUX_GET_STATUS);
        if (r.bx != 0xFFFF) {
            m.record = pc::far_ptr{r.dx, r.ax};
            run.ups.ups_type = int16_t(r.bx);
            got = 1;
            break;
        }
        if (right_click_pending()) break;
        if (kit_key_waiting() && kit_read_key() == key_codes::esc) break;
        crt::relax();
    }
    kit_window_destroy(popup);
    return got;
}

// Steps of the start up to the screen: the source, its checks and messages, the
// dialling, the type check or the wait for the resident. 1 when the monitor may run.
int open_source(gridward_run& run, monitor_state& m) {
    link_notices notices = message_notices(run.msg);
    int index = 0;
    m.mux_id = find_resident_monitor();
    m.resident_found = m.mux_id != 0;
    if (m.resident_found) {
        index = int16_t(mux_request(m.mux_id, MUX_GET_PORT).ax);
    } else {
        index = port_index(run.cnf);
    }
    if (index < 0 || index > 3) {
        refuse(run, "Invalid serial port number.", 2);
        return 0;
    }
    if (!serial_port::port_present(index)) {
        char text[32];
        std::snprintf(text, sizeof text, "COM%d not found.", index + 1);
        refuse(run, text, 2);
        return 0;
    }
    bool modem = run.cnf.link_modem != 0;
    if (m.resident_found && modem) {
        refuse(run, "Can't communicate via modem while|GridWard TSR is active.", 3);
        return 0;
    }
    serial_port& port = run.serial;
    fill_port_config(m, index);
    m.link_established = 1;
    if (modem) {
        port.serial_open(m.port);
        m.link_established = dial_ups(port, notices, run.cnf);
    }
    drain_right_button();
    if (!m.link_established) {
        port.serial_close(0);
        return 0;
    }
    if (m.resident_found) {
        if (!wait_for_resident_status(run, m)) return 0;
        run.ups.kept_port = index;
        return 1;
    }
    if (!modem) port.serial_open(m.port);
    send_wake_up(port);
    ups_access_codes codes;
    load_ups_access_codes(run.program_dir, codes);
    int type = ups_type_check(run.ups, port, notices, codes, index);
    if (!modem) port.serial_close(0);
    if (type == -1) {
        if (modem) {
            hang_up(port, notices);
            port.serial_close(0);
        }
        return 0;
    }
    return 1;
}

void draw_screen(gridward_run& run, monitor_state& m) {
    gfx_set_viewport_whole_screen();
    mouse_pointer_hide();
    // The panels stand on the shell's main background, as the analysis graphs do,
    // not on pieces of the menu and the logo.
    restore_main_background();
    draw_panel_frames(m.panel_edges);
    for (int& digits : m.panel_digits) digits = 0;
    kit_window* bottom = run.screens[scr_bottom];
    std::snprintf(m.title, sizeof m.title, "UPS Real Time Monitor");
    kit_field_bind_text(bottom, 0, m.title, int(sizeof m.title) - 1);
    kit_window_paint(bottom, KIT_PAINT_ALL);
    draw_panel_labels(run.cnf.temp_unit);
    mouse_pointer_show();
    kit_mouse_refresh()->event = KIT_MOUSE_CLEARED;
}

void close_monitor(gridward_run& run, monitor_state& m) {
    if (m.resident_found) {
        mux_request(m.mux_id, mux_monitor_ends);
    }
    mouse_pointer_hide();
    kit_window_remove(run.screens[scr_bottom]);
    restore_main_background();
    // The panels covered part of the main menu, which stays on the display while
    // its action runs: it is drawn again, so the user has it back.
    kit_window_paint(run.screens[scr_menu], KIT_PAINT_ALL);
    mouse_pointer_show();
    if (run.cnf.link_modem && m.link_established) {
        hang_up(run.serial, message_notices(run.msg));
        run.serial.serial_close(0);
    }
}

}  // namespace

int run_realtime_monitor(void* data, int) {
    gridward_run& run = run_of(data);
    monitor_state* m = room_state<monitor_state>(run, "monitor");
    if (!m) return 0;
    m->resident_found = 0;
    m->link_established = 0;
    m->exit_requested = 0;
    if (!open_source(run, *m)) return 0;
    draw_screen(run, *m);
    while (!m->exit_requested) {
        poll_cycle(run, *m);
        idle_wait(run, *m);
    }
    close_monitor(run, *m);
    return 0;
}

void register_monitor_actions(gridward_run& run) { register_action(run, menu_monitor, run_realtime_monitor); }

}  // namespace gridward
