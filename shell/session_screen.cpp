#include "shell/session_screen.h"

#include <cstdio>
#include <cstring>

#include "common/file_names.h"
#include "link/ups_session.h"
#include "pc/kit/kit_editor.h"
#include "pc/kit/kit_form.h"
#include "pc/kit/kit_keys.h"
#include "pc/kit/kit_window.h"
#include "shell/gridward_run.h"
#include "shell/session_terminal.h"
#include "shell/text_view.h"

namespace gridward {

namespace {

// The save form's return codes; its field 1 is the first button.
constexpr int save_code = 2, print_code = 3, leave_code = 4;

void box(gridward_run& run, const char* text, int seconds) { run.msg.message_box(text, seconds, 1, "", "", ""); }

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
    serial_port& port = run.ups.port();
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
    const ups_type_entry& type = run.ups.type();
    kit_set_key_wait_hook([&port, &type, text](int code) { return session_hook(port, text, type, code); });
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

// The port chosen and checked (the resident suspended around the session, the
// UPS dialled), the UPS woken and its type known: the terminal. The resident is
// never left suspended.
int session_action(void* data, int) {
    gridward_run& run = run_of(data);
    ups_session& ups = run.ups;
    ups.choose_port();
    if (!ups.modem_allowed()) return 0;
    if (ups.resident_found() && !ups.suspend_resident()) return 0;
    if (ups.port_usable()) {
        ups.open();
        if (ups.dial() && ups.wake_and_check_type() != -1) terminal(run);
        mouse_pointer_show();
    }
    ups.close();
    return 0;
}

}  // namespace

void register_session_actions(gridward_run& run) { register_action(run, menu_session, session_action); }

}  // namespace gridward
