// The shutdown macro screen: macro texts written, loaded from and saved to
// .GWM files in the program directory, which gwmacro installs.
#include <cstdio>
#include <cstring>

#include "pc/kit/kit_form.h"
#include "pc/kit/kit_window.h"
#include "shell/shell_state.h"

namespace gridward {

namespace {
constexpr int macro_load = 3, macro_save = 4;
}  // namespace

int shell::macro_file_path(char* path, int size) {
    if (!msg.file_name_entry(macro_name_, 0)) return 0;
    std::snprintf(path, size_t(size), "%s%s.GWM", program_dir, macro_name_);
    return 1;
}

int shell::macro_action(void*, int) {
    kit_window* w = screens[scr_macro];
    macro_text_[0] = 0;
    macro_name_[0] = 0;
    kit_field_bind_text(w, 0, macro_text_, sizeof macro_text_ - 1);
    kit_field_bind_text(w, 1, macro_name_, sizeof macro_name_ - 1);
    kit_form_set_cursor(w, 0);
    kit_window_paint(w, KIT_PAINT_ALL);
    for (;;) {
        int code = kit_window_run(w);
        if (code != macro_load && code != macro_save) break;
        char path[80], message[112];
        if (!macro_file_path(path, sizeof path)) continue;
        crt::FILE* f = crt::fopen(path, code == macro_load ? "rb" : "wb");
        if (!f) {
            std::snprintf(message, sizeof message, "Unable to open file|%s", path);
            msg.message_box(message, 3, 1, "", "", "");
            continue;
        }
        if (code == macro_load) {
            size_t n = crt::fread(macro_text_, 1, sizeof macro_text_, f);
            macro_text_[n < sizeof macro_text_ ? n : sizeof macro_text_ - 1] = 0;  // up to the first NUL
        } else {
            crt::fwrite(macro_text_, 1, std::strlen(macro_text_) + 1, f);
            macro_text_[0] = 0;
            macro_name_[0] = 0;
        }
        crt::fclose(f);
        kit_window_paint(w, KIT_PAINT_ALL);
    }
    kit_window_remove(w);
    return 0;
}

}  // namespace gridward
