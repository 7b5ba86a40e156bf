#include "analysis/report_viewer.h"

#include <cstring>

#include "common/file_names.h"
#include "pc/bios/key_codes.h"
#include "pc/kit/kit_editor.h"
#include "pc/kit/kit_form.h"
#include "pc/kit/kit_help.h"
#include "pc/kit/kit_keys.h"
#include "pc/kit/kit_window.h"
#include "shell/gridward_run.h"
#include "shell/session_screen.h"
#include "shell/text_view.h"

namespace gridward {

namespace {

// A DOS base name, as the session's save form takes it: the name form's field
// is one cell wider, for the editing place.
constexpr int session_name_length = session_name_size - 1;
constexpr int report_path_size = 96;
// The load form's accept code; the closing forms' choices.
constexpr int load_accepted = 2;
constexpr int choice_delete = 1, choice_keep = 2, choice_print = 3;

struct viewer_state : room_extension {
    // The name last typed on "load_session_screen", offered again next time.
    char session_name[session_name_length + 1] = {};
};

void box(gridward_run& run, const char* text) { run.msg.message_box(text, 2, 1, "", "", ""); }

// The file chosen for `mode`, open for reading, its path in `path`; null when
// there is none to show (its message has been given).
crt::FILE* choose_file(gridward_run& run, viewer_state& state, int mode, char* path) {
    if (mode == menu_power_log) {
        crt::FILE* f = program_path(path, report_path_size, run.program_dir, event_log_file_name)
                           ? crt::fopen(path, "r")
                           : nullptr;
        if (!f) {
            // The resident monitor makes the file with its first event.
            box(run, "Power quality log file is empty.");
            mouse_pointer_show();
        }
        return f;
    }
    kit_window* form = run.screens[scr_load_session];
    kit_field_bind_text(form, 0, state.session_name, session_name_length);
    kit_form_set_cursor(form, 0);
    kit_window_paint(form, KIT_PAINT_ALL);
    // Cancel or Esc offers the name of before next time, not what was half typed.
    char before[sizeof state.session_name];
    std::memcpy(before, state.session_name, sizeof before);
    crt::FILE* f = nullptr;
    int code = 0;
    while (!f && (code = kit_window_run(form)) == load_accepted) {
        // A device's name would read the keyboard or the UPS's line: no saved session is one.
        if (!dos_device_name(state.session_name) &&
            program_path(path, report_path_size, run.program_dir, state.session_name, ".TXT"))
            f = crt::fopen(path, "r");
        if (!f) box(run, "File not found.");
    }
    if (code != load_accepted) std::memcpy(state.session_name, before, sizeof before);
    kit_window_remove(form);
    return f;
}

// Read-only keys: every one is consumed. The view has no cursor: the arrows
// scroll it a line (Left and Right a column), the pages a window's height.
int view_key(kit_window* screen, kit_editor* text, int mode, uint16_t key) {
    using namespace key_codes;
    switch (key) {
    case esc: kit_form_exit(screen, KIT_ESCAPED); break;
    case f1: kit_help_show(mode, 0); break;
    case up: kit_editor_move(text, -1, 0); break;
    case down: kit_editor_move(text, 1, 0); break;
    case left: kit_editor_move(text, 0, -1); break;
    case right: kit_editor_move(text, 0, 1); break;
    case page_up: kit_editor_page_up(text); break;
    case page_down: kit_editor_page_down(text); break;
    case ctrl_page_up: kit_editor_start(text); break;
    case ctrl_page_down: kit_editor_end(text); break;
    default: break;
    }
    return 1;
}

void view(gridward_run& run, crt::FILE* f, int mode) {
    kit_window* screen = run.screens[scr_on_line];
    kit_editor* text = text_view_editor(run);
    mouse_pointer_hide();
    kit_editor_set_key_function(text, [screen, mode](kit_editor* e, uint16_t key) {
        return view_key(screen, e, mode, key);
    });
    // A line wider than the window is seen by scrolling sideways; the view
    // starts at column 0 whatever the lines hold.
    kit_editor_set_wrap(text, 0);
    kit_editor_set_view_only(text, 1);
    kit_editor_clear(text);
    text_view_show(run);
    // The newest lines of a log are at its end.
    kit_editor_load(text, f);
    kit_editor_end(text);
    crt::fclose(f);
    run.ups.flush();
    kit_set_key_wait_hook([](int code) -> uint16_t {
        if (code != KIT_HOOK_WAIT_FIRST && code != KIT_HOOK_WAIT) return KIT_NO_KEY;
        constexpr uint16_t leaving_clicks = KIT_MOUSE_RIGHT_EVENTS | KIT_MOUSE_MIDDLE_EVENTS;
        return (kit_mouse_refresh()->event & leaving_clicks) ? key_codes::esc : KIT_NO_KEY;
    });
    mouse_pointer_show();
    kit_mouse_refresh()->event = KIT_MOUSE_CLEARED;
    kit_window_run(screen);
    kit_set_key_wait_hook(nullptr);
}

// Delete, keep or print (and ask again): only delete and keep leave.
void closing_choice(gridward_run& run, int mode, const char* path) {
    kit_window* form = run.screens[mode == menu_power_log ? scr_clear_log : scr_clear_session];
    kit_window_paint(form, KIT_PAINT_ALL);
    for (;;) {
        int code = kit_window_run(form);
        if (code == choice_delete) {
            crt::remove(path);
            break;
        }
        if (code == choice_keep) break;
        if (code == choice_print) print_text_view(run, text_view_editor(run));
    }
    kit_window_remove(form);
    kit_window_remove(run.screens[scr_on_line]);
    text_view_frame_put_back(run);
}

int show_text_report(void* data, int code) {
    gridward_run& run = run_of(data);
    viewer_state& state = room_state<viewer_state>(run);
    int mode = code == menu_power_log ? menu_power_log : menu_saved_sessions;
    char path[report_path_size];
    crt::FILE* f = choose_file(run, state, mode, path);
    if (!f) return 0;
    view(run, f, mode);
    closing_choice(run, mode, path);
    return 0;
}

}  // namespace

void register_report_viewer_actions(gridward_run& run) {
    std::strcpy(room_state<viewer_state>(run).session_name, "SESSION");
    register_action(run, menu_power_log, show_text_report);
    register_action(run, menu_saved_sessions, show_text_report);
}

}  // namespace gridward
