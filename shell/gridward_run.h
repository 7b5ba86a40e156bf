#pragma once
// One run of gridward: what its screens share. The program owns one of these for
// the length of the run; every menu action is given it as its data pointer.
#include <cstdint>

#include "common/cnf_record.h"
#include "link/serial_port.h"
#include "link/ups_session.h"
#include "pc/crt/crt.h"
#include "pc/crt/stdio.h"
#include "shell/config_file.h"
#include "shell/macro_screen.h"
#include "shell/messages.h"
#include "shell/parameter_screens.h"
#include "shell/room_state.h"
#include "shell/text_view.h"

struct kit_window;

namespace gridward {

// The screens loaded from GRIDWARD.SCR, in the order they are loaded.
enum screen_id {
    scr_background,
    scr_menu,
    scr_comm_parameters,
    scr_tsr_parameters,
    scr_on_line,
    scr_about,
    scr_temperature,
    scr_print_select,
    scr_bottom,
    scr_macro,
    scr_exit,
    scr_clear_log,
    scr_load_session,
    scr_save_session,
    scr_clear_session,
    screen_count,
};
extern const char* const screen_names[screen_count];

// The main menu's codes as GRIDWARD.SCR gives them: the tens are the column
// (1 to 4), the units the entry in it (1 to 7).
enum menu_code {
    menu_analyse_data_log = 11,   // GW_DAT.TXT
    menu_analyse_saved_log = 12,  // GW_DAT.SAV
    menu_power_log = 13,
    menu_saved_sessions = 14,
    menu_about = 15,
    menu_exit = 16,
    menu_monitor = 21,
    menu_session = 22,
    menu_comm_parameters = 31,
    menu_tsr_parameters = 32,
    menu_macro = 33,
    menu_temperature = 34,
};
constexpr int menu_columns = 4, menu_entries = 7;

// A menu action: `data` is the run (a gridward_run*), `code` the menu code chosen.
using menu_action = int (*)(void* data, int code);

// The largest of the logo's four image blocks, read whole before it goes to DOS memory.
constexpr int logo_part_max = 36000;

// What start-up keeps for the exit, which puts the PC back as it found it.
struct start_up_state {
    int start_mode = 3;  // the video mode before the run
    crt::FILE* logo = nullptr;  // open between the two halves of the logo
    uint8_t logo_part[logo_part_max] = {};
    crt::FILE* help_file = nullptr;
    pc::far_ptr saved_tick_vector, tick_handler;
    bool exit_done = false;
};

struct gridward_run {
    gridward_run() = default;
    gridward_run(const gridward_run&) = delete;
    gridward_run& operator=(const gridward_run&) = delete;

    // The configuration record and GRIDWARD.CNF, held open for the whole run.
    cnf_record cnf{};
    config_file cnf_file;
    // The program directory (ending with a backslash) and the files in it.
    char program_dir[80] = {};
    char cnf_path[96] = {}, screen_path[96] = {}, logo_path[96] = {}, help_path[96] = {};
    int graphics_mode = 1;  // 0 in colour or monochrome text
    tick_counters ticks;    // tick_counter, tx_timeout_ticks, tx_timed_out
    messages msg;
    // The UPS: one session for the run, shared by the rooms that use the port, so
    // the driver's interrupt handler is made once, and the type found and the
    // driver's state live as long as the run.
    ups_session ups{ticks, cnf, program_dir, message_notices(msg)};
    kit_window* screens[screen_count] = {};
    int quit_requested = 0;  // the menu loop ends before its next round
    // The action of code c is menu_action_table[c / 10 - 1][c % 10 - 1].
    menu_action menu_action_table[menu_columns][menu_entries] = {};

    start_up_state start;
    // Shell's rooms keep their state here; the rooms above shell keep theirs in
    // `rooms`, by type (room_state).
    parameter_room parameters;
    macro_room macro;
    text_view_state text_view;
    room_states rooms;
};

// The run a menu action is given as its data.
inline gridward_run& run_of(void* data) { return *static_cast<gridward_run*>(data); }

// Puts `action` in the table for `code` (a later one replaces an earlier one;
// null takes it out). 0 when the code has no place in the table.
int register_action(gridward_run& run, int code, menu_action action);
// Runs the action of `code` with the run as its data; its result, or 0 when the
// code has none (any code outside the table included).
int run_menu_action(gridward_run& run, int code);

// The run's state of room type T (derived from room_extension), made
// value-initialised on first use; the same one after that, for the whole run.
template <class T>
T& room_state(gridward_run& run) {
    return run.rooms.get<T>();
}

}  // namespace gridward
