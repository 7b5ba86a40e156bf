#include "shell/session_screen.h"

#include <cstdio>
#include <cstring>

#include "common/file_names.h"
#include "common/tsr_control.h"
#include "common/ups_codes.h"
#include "link/modem_link.h"
#include "link/ups_link.h"
#include "pc/kit/kit_editor.h"
#include "pc/kit/kit_form.h"
#include "pc/kit/kit_keys.h"
#include "pc/kit/kit_window.h"
#include "shell/gridward_run.h"
#include "shell/session_state.h"
#include "shell/session_terminal.h"
#include "shell/text_view.h"

namespace gridward {

namespace {

// The save form's return codes; its field 1 is the first button.
constexpr int save_code = 2, print_code = 3, leave_code = 4;
// About 30 seconds for the resident monitor to finish the job it is in.
constexpr uint16_t suspend_ticks = 547;

void box(gridward_run& run, const char* text, int seconds) { run.msg.message_box(text, seconds, 1, "", "", ""); }

// MUX_SUSPEND until it is granted or the ticks run out: 1 when suspended.
int suspend_resident(gridward_run& run, uint8_t id) {
    kit_window* popup = run.msg.status_popup("Please wait...");
    run.ticks.tick_counter = suspend_ticks;
    int suspended = 0;
    for (;;) {
        if (mux_request(id, MUX_SUSPEND).ax) {
            suspended = 1;
            break;
        }
        if (!run.ticks.tick_counter) break;
        crt::relax();
    }
    kit_window_destroy(popup);
    return suspended;
}

void reactivate_resident(gridward_run& run, uint8_t id) {
    mux_request(id, MUX_RESUME);
    box(run, "GridWard TSR reactivated!", 2);
}

// The transcript into program directory + name + ".TXT": 1 when written.
int save_transcript(gridward_run& run, kit_editor* text, const char* name) {
    char path[transcript_path_size];
    // A device's name would send the transcript to the UPS, the printer or the screen.
    crt::FILE* f = !dos_device_name(name) && program_path(path, sizeof path, run.program_dir, name, ".TXT")
                       ? crt::fopen(path, "w")
                       : nullptr;
    if (!f) {
        box(run, "Can't save to that file.", 2);
        return 0;
    }
    int ok = kit_editor_write(text, f) >= 0;
    if (crt::fclose(f) != 0) ok = 0;
    if (!ok) box(run, "Error writing to file!", 2);
    return ok;
}

// The save form until the text is saved or the user leaves without saving. Esc
// brings the form back with the name it was shown with.
void save_form(gridward_run& run, kit_editor* text, char* name) {
    kit_window* form = run.screens[scr_save_session];
    char shown[session_name_size];
    std::memcpy(shown, name, sizeof shown);
    kit_field_bind_text(form, 0, name, session_name_size - 1);
    kit_window_paint(form, KIT_PAINT_ALL);
    kit_form_set_cursor(form, 1);
    for (;;) {
        int code = kit_window_run(form);
        if (code == save_code && save_transcript(run, text, name)) break;
        if (code == print_code) print_text_view(run, text);
        if (code == leave_code) break;
        if (code == KIT_ESCAPED) {
            std::memcpy(name, shown, sizeof shown);
            kit_field_bind_text(form, 0, name, session_name_size - 1);
            kit_window_paint(form, KIT_PAINT_FIELDS);
        }
    }
}

// The terminal on the open port, then the save form.
void terminal(gridward_run& run) {
    serial_port& port = run.serial;
    kit_window* screen = run.screens[scr_on_line];
    kit_editor* text = text_view_editor(run);
    drain_right_button();
    mouse_pointer_hide();
    kit_editor_set_key_function(text, [&port](kit_editor* e, uint16_t key) { return session_key(port, e, key); });
    // A terminal: a line wider than the window goes on in the next row (the
    // transcript keeps it whole), and a cursor shows where the text grows.
    kit_editor_set_view_only(text, 0);
    kit_editor_set_wrap(text, 1);
    kit_editor_clear(text);
    text_view_show(run);
    port.serial_flush();
    kit_set_key_wait_hook([&run, &port, text](int code) { return session_hook(port, text, ups_type_of(run.ups.ups_type), code); });
    mouse_pointer_show();
    kit_mouse_refresh()->event = KIT_MOUSE_CLEARED;
    kit_window_run(screen);
    kit_set_key_wait_hook(nullptr);

    char name[session_name_size] = "SESSION";
    save_form(run, text, name);
    kit_window_remove(run.screens[scr_save_session]);
    kit_window_remove(screen);
    text_view_frame_put_back(run);
}

int session_action(void* data, int) {
    gridward_run& run = run_of(data);
    session_state* s = session_state_of(run);
    if (!s) {
        box(run, "Insufficient memory.", 2);
        return 0;
    }
    link_notices notices = message_notices(run.msg);

    int index = port_index(run.cnf);
    uint8_t id = find_resident_monitor();
    if (id) index = mux_request(id, MUX_GET_PORT).ax;
    if (id && run.cnf.link_modem) {
        box(run, "Can't communicate via modem while|GridWard TSR is active.", 3);
        return 0;
    }
    int suspended = 0;
    if (id) {
        if (!suspend_resident(run, id)) {
            box(run, "Unable to suspend TSR.", 2);
            return 0;
        }
        suspended = 1;
        box(run, "WARNING:|GridWard TSR suspended!", 2);
    }
    const char* refused = nullptr;
    char not_found[24];
    if (index < 0 || index > 3) {
        refused = "Invalid serial port number.";
    } else if (!serial_port::port_present(index)) {
        std::snprintf(not_found, sizeof not_found, "COM%d not found.", index + 1);
        refused = not_found;
    }
    if (refused) {
        box(run, refused, 2);
        // A suspended monitor is never left suspended.
        if (suspended) reactivate_resident(run, id);
        return 0;
    }

    serial_port& port = run.serial;
    s->cfg = ups_port_config(index);
    port.serial_open(s->cfg);
    int link_ok = run.cnf.link_modem ? dial_ups(port, notices, run.cnf) : 1;
    if (link_ok) {
        send_wake_up(port);
        ups_access_codes codes;
        load_ups_access_codes(run.program_dir, codes);
        if (ups_type_check(run.ups, port, notices, codes, index) != -1) terminal(run);
    }
    mouse_pointer_show();
    if (suspended) {
        // The port goes back to the resident monitor's interrupt handler.
        port.serial_close(1);
        reactivate_resident(run, id);
    } else {
        if (run.cnf.link_modem && link_ok) hang_up(port, notices);
        port.serial_close(0);
    }
    return 0;
}

}  // namespace

void register_session_actions(gridward_run& run) { register_action(run, menu_session, session_action); }


}  // namespace gridward
