#include "shell/gridward_run.h"

namespace gridward {

const char* const screen_names[screen_count] = {
    "background",      "menu",         "comm_parameters",     "tsr_parameters",     "on_line_screen",
    "about_gridward",  "temperature_screen", "print_select",  "bottom_screen",      "macro_screen",
    "exit_screen",     "clear_log_screen",   "load_session_screen", "save_session_screen", "clear_session_screen",
};

namespace {

// The table's cell for `code`, or null when the code has none: a units digit of
// 0, 8 or 9, or tens outside 1 to 4, never reaches past the table.
menu_action* cell(gridward_run& run, int code) {
    if (code < 0) return nullptr;
    int column = code / 10, entry = code % 10;
    if (column < 1 || column > menu_columns || entry < 1 || entry > menu_entries) return nullptr;
    return &run.menu_action_table[column - 1][entry - 1];
}

}  // namespace

int register_action(gridward_run& run, int code, menu_action action) {
    menu_action* at = cell(run, code);
    if (!at) return 0;
    *at = action;
    return 1;
}

int run_menu_action(gridward_run& run, int code) {
    menu_action* at = cell(run, code);
    if (!at || !*at) return 0;
    return (*at)(&run, code);
}

}  // namespace gridward
