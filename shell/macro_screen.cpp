#include "shell/macro_screen.h"

#include <cstdio>
#include <cstring>

#include "common/file_names.h"
#include "pc/kit/kit_form.h"
#include "pc/kit/kit_window.h"
#include "shell/gridward_run.h"

namespace gridward {

namespace {

constexpr int macro_load = 3, macro_save = 4;
// The program directory, a base name of at most 8 characters, ".GWM" and a NUL.
constexpr int macro_path_size = 96;
// A DOS base name: the field takes no more, so two names never become one file.
constexpr int macro_name_length = 8;

// The .GWM file of the typed name; 0 when the name is refused (with its message).
int macro_file_path(gridward_run& run, char* path, int size) {
    if (!run.msg.file_name_entry(run.macro.name, 0)) return 0;
    program_path(path, size, run.program_dir, run.macro.name, macro_file_extension);
    return 1;
}

int macro_action(void* data, int) {
    gridward_run& run = run_of(data);
    macro_room& room = run.macro;
    kit_window* w = run.screens[scr_macro];
    room.text[0] = 0;
    room.name[0] = 0;
    kit_field_bind_text(w, 0, room.text, sizeof room.text - 1);
    kit_field_bind_text(w, 1, room.name, macro_name_length);
    kit_form_set_cursor(w, 0);
    kit_window_paint(w, KIT_PAINT_ALL);
    for (;;) {
        int code = kit_window_run(w);
        if (code != macro_load && code != macro_save) break;
        char path[macro_path_size], message[128];
        if (!macro_file_path(run, path, sizeof path)) continue;
        crt::FILE* f = crt::fopen(path, code == macro_load ? "rb" : "wb");
        if (!f) {
            std::snprintf(message, sizeof message, "Unable to open file|%s", path);
            run.msg.message_box(message, 3, 1, "", "", "");
            continue;
        }
        if (code == macro_load) {
            size_t n = crt::fread(room.text, 1, sizeof room.text, f);
            room.text[n < sizeof room.text ? n : sizeof room.text - 1] = 0;  // up to the first NUL
        } else {
            crt::fwrite(room.text, 1, std::strlen(room.text) + 1, f);
            room.text[0] = 0;
            room.name[0] = 0;
        }
        crt::fclose(f);
        kit_window_paint(w, KIT_PAINT_ALL);
    }
    kit_window_remove(w);
    return 0;
}

}  // namespace

void register_macro_actions(gridward_run& run) { register_action(run, menu_macro, macro_action); }

}  // namespace gridward
