#include "monitor/poll_cycle.h"

#include "link/ups_session.h"
#include "monitor/monitor_state.h"
#include "monitor/panels.h"
#include "pc/bios/key_codes.h"
#include "pc/crt/crt.h"
#include "pc/gfx/gfx.h"
#include "pc/kit/kit_help.h"
#include "pc/kit/kit_keys.h"
#include "shell/frames.h"
#include "shell/gridward_run.h"
#include "shell/messages.h"

namespace gridward {

namespace {

constexpr uint16_t idle_ticks = 92;  // about five seconds between cycles
constexpr int monitor_help_topic = 10;

// Reads the UPS's answer to the load query and "F\r" over the open port; 1 with
// a frame in m.frame.
int exchange(ups_session& ups, monitor_state& m) {
    m.load = ups.query_load();
    // A right click ends the frame wait at once and asks the monitor to leave.
    int framed = ups.request_status_frame(m.frame, [] {
        if (!right_click_pending()) return false;
        kit_push_key(key_codes::esc);
        return true;
    });
    // Whatever is still coming is drained, so the next cycle starts clean.
    ups.drain(0.1);
    return framed;
}

void show_help() {
    uint16_t copy = save_help_area();
    if (!copy) return;
    kit_help_show(monitor_help_topic, 0);
    mouse_pointer_hide();
    gfx_put_image(help_area.left, help_area.top, pc::far_ptr{copy, 0});
    crt::freemem(copy);
    mouse_pointer_show();
    // The click that closed the help window was meant for it, not for the monitor.
    kit_mouse_refresh()->event = KIT_MOUSE_CLEARED;
}

}  // namespace

int right_click_pending() {
    kit_mouse_event* e = kit_mouse_refresh();
    if (e->event & KIT_MOUSE_CLEARED || !(e->event & KIT_MOUSE_RIGHT_PRESSED)) return 0;
    e->event = KIT_MOUSE_CLEARED;
    return 1;
}

void poll_cycle(gridward_run& run, monitor_state& m) {
    reading_source source;
    if (run.ups.resident_found()) {
        source.record = m.record;
    } else {
        run.ups.begin_exchange();
        int framed = exchange(run.ups, m);
        run.ups.end_exchange();
        // A short answer or a frame failing its sum leaves the panels as they are.
        if (!framed || !status_frame_valid(m.frame)) return;
        source.frame = m.frame;
        source.load = m.load;
    }
    display_readings(m.panel_edges, m.panel_digits, source, run.ups.type(), run.cnf.temp_unit);
}

void idle_wait(gridward_run& run, monitor_state& m) {
    run.ticks.tick_counter = idle_ticks;
    while (run.ticks.tick_counter) {
        if (right_click_pending()) kit_push_key(key_codes::esc);
        if (kit_key_waiting()) {
            uint16_t key = kit_read_key();
            if (key == key_codes::esc) m.exit_requested = 1;
            else if (key == key_codes::f1) show_help();
        }
        crt::relax();
    }
}

}  // namespace gridward
