#include "monitor/realtime_monitor.h"

#include <cstdio>

#include "link/ups_session.h"
#include "monitor/monitor_state.h"
#include "monitor/panels.h"
#include "monitor/poll_cycle.h"
#include "pc/bios/key_codes.h"
#include "pc/crt/crt.h"
#include "pc/gfx/gfx.h"
#include "pc/kit/kit_form.h"
#include "pc/kit/kit_keys.h"
#include "pc/kit/kit_window.h"
#include "shell/frames.h"
#include "shell/gridward_run.h"
#include "shell/messages.h"

namespace gridward {

namespace {

// Waits for the resident's first good poll. 1 with the record's address; 0 when
// the user gave up with Esc or a right click (a resident that never polls must
// not hold the program).
int wait_for_resident_status(gridward_run& run, monitor_state& m) {
    kit_window* popup = run.msg.status_popup("Please wait...");
    kit_mouse_refresh()->event = KIT_MOUSE_CLEARED;
    int got = 0;
    for (;;) {
        if (run.ups.resident_status(m.record)) {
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
    ups_session& ups = run.ups;
    ups.choose_port();
    if (!ups.port_usable() || !ups.modem_allowed()) return 0;
    int linked = ups.dial();
    drain_right_button();
    if (!linked) {
        ups.close();
        return 0;
    }
    if (ups.resident_found()) return wait_for_resident_status(run, m);
    ups.begin_exchange();
    int type = ups.wake_and_check_type();
    ups.end_exchange();
    if (type == -1) {
        ups.close();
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

void close_monitor(gridward_run& run) {
    if (run.ups.resident_found()) run.ups.tell_resident_monitor_ends();
    mouse_pointer_hide();
    kit_window_remove(run.screens[scr_bottom]);
    restore_main_background();
    // The panels covered part of the main menu, which stays on the display while
    // its action runs: it is drawn again, so the user has it back.
    kit_window_paint(run.screens[scr_menu], KIT_PAINT_ALL);
    mouse_pointer_show();
    // A modem link is hung up now; the cable's port was closed after each cycle.
    run.ups.close();
}

}  // namespace

int run_realtime_monitor(void* data, int) {
    gridward_run& run = run_of(data);
    monitor_state& m = room_state<monitor_state>(run);
    m.exit_requested = 0;
    if (!open_source(run, m)) return 0;
    draw_screen(run, m);
    while (!m.exit_requested) {
        poll_cycle(run, m);
        idle_wait(run, m);
    }
    close_monitor(run);
    return 0;
}

void register_monitor_actions(gridward_run& run) { register_action(run, menu_monitor, run_realtime_monitor); }

}  // namespace gridward
