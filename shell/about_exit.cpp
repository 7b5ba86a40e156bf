/*
 * Runs the about screen and the exit question from the menu's table: each action paints a window
 * of the run, waits in it and returns to the menu loop.
 */
#include "shell/about_exit.h"

#include "pc/bios/key_codes.h"
#include "pc/kit/kit_form.h"
#include "pc/kit/kit_window.h"
#include "shell/gridward_run.h"

namespace gridward {

namespace {

constexpr int exit_confirmed = 1;

int about_action(void* data, int) {
    kit_window* w = run_of(data).screens[scr_about];
    kit_form_set_key_function(w, [](kit_window*, uint16_t key) { return key == key_codes::f1 ? 1 : 0; });
    kit_window_paint(w, KIT_PAINT_ALL);
    kit_window_run(w);
    kit_window_remove(w);
    return 0;
}

int exit_action(void* data, int) {
    gridward_run& run = run_of(data);
    kit_window* w = run.screens[scr_exit];
    kit_window_paint(w, KIT_PAINT_ALL);
    // Only result 1 confirms. The question then stays on the screen, as the menu loop ends before
    // its next round; any other result removes it.
    if (kit_window_run(w) == exit_confirmed) run.quit_requested = 1;
    else kit_window_remove(w);
    return 0;
}

}  // namespace

void register_about_exit_actions(gridward_run& run) {
    register_action(run, menu_about, about_action);
    register_action(run, menu_exit, exit_action);
}

}  // namespace gridward
