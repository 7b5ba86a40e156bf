/*
 * Runs the interactive program from start-up to exit: the menu returns a code, the run's table
 * turns it into a room's action, and the loop repeats until quit_requested is set. A failed
 * start_up ends main with 1 before the menu or exit_handler is reached.
 */
#include "shell/gridward.h"

#include <vector>

#include "pc/kit/kit_form.h"
#include "pc/kit/kit_window.h"
#include "shell/about_exit.h"
#include "shell/gridward_run.h"
#include "shell/macro_screen.h"
#include "shell/parameter_screens.h"
#include "shell/session_screen.h"
#include "shell/start_up.h"

namespace gridward {

namespace {

void main_loop(gridward_run& run) {
    while (!run.quit_requested) {
        int code = kit_menu_run(run.screens[scr_menu]);
        run_menu_action(run, code);
    }
    kit_window_destroy(run.screens[scr_menu]);
    // Nulled so that nothing later in the run finds the destroyed window.
    run.screens[scr_menu] = nullptr;
}

// The program is only the owner of its run and of the list of rooms.
class gridward_program : public pc::dos::program {
public:
    // Copies the list, whose own array need not live until main runs.
    explicit gridward_program(std::initializer_list<room_registration> rooms) : rooms_(rooms) {}

    int main(int, char** argv) override {
        if (start_up(run_, argv[0], rooms_.data(), int(rooms_.size()))) return 1;
        kit_window_paint(run_.screens[scr_menu], KIT_PAINT_ALL);
        mouse_pointer_show();
        main_loop(run_);
        exit_handler(run_);
        return 0;
    }

private:
    gridward_run run_;
    std::vector<room_registration> rooms_;
};

}  // namespace

void register_shell_actions(gridward_run& run) {
    register_about_exit_actions(run);
    register_parameter_actions(run);
    register_macro_actions(run);
    register_session_actions(run);
}

std::unique_ptr<pc::dos::program> make_program(std::initializer_list<room_registration> rooms) {
    return std::make_unique<gridward_program>(rooms);
}

}  // namespace gridward
