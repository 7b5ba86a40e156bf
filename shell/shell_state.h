#pragma once
// One run of gridward: everything its Parts share.
#include <cstdint>

#include "common/cnf_record.h"
#include "link/serial_port.h"
#include "link/ups_link.h"
#include "pc/crt/crt.h"
#include "pc/crt/stdio.h"
#include "pc/dos/program.h"
#include "shell/config_file.h"
#include "shell/messages.h"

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

class shell;
using menu_action = int (shell::*)(void* data, int code);

class shell : public pc::dos::program {
public:
    int main(int argc, char** argv) override;

    // For the other parts of the program.
    char program_dir[80] = {};
    char cnf_path[96] = {}, screen_path[96] = {}, logo_path[96] = {}, help_path[96] = {};
    int graphics_mode = 1;
    int quit_requested = 0;
    kit_window* screens[screen_count] = {};
    cnf_record cnf{};
    config_file cnf_file;
    messages msg;
    tick_counters ticks;  // tick_counter, tx_timeout_ticks, tx_timed_out
    ups_link_state ups;

private:
    int start_up(const char* start_path);
    int fail(const char* message);
    int set_video_mode();
    int draw_logo_first_half();
    void draw_logo_second_half();
    int load_screens();
    void fill_menu_table();
    void main_loop();
    void exit_handler();
    void tick_handler(crt::regs& r);

    int about_action(void* data, int code);
    int exit_action(void* data, int code);
    int graphics_required_action(void* data, int code);
    // The parameter screens.
    int comm_parameters_action(void* data, int code);
    int tsr_parameters_action(void* data, int code);
    int temperature_action(void* data, int code);
    void bind_comm_parameters(kit_window* w);
    void bind_tsr_parameters(kit_window* w);
    int macro_action(void* data, int code);
    int macro_file_path(char* path, int size);  // 0 when the name is refused

    menu_action menu_action_table[4][7] = {};
    int start_mode_ = 3;
    crt::FILE* logo_ = nullptr;
    crt::FILE* help_file_ = nullptr;
    pc::far_ptr saved_tick_vector_, tick_handler_;
    bool exit_done_ = false;
    bool comm_first_use_done_ = false, tsr_first_use_done_ = false;
    uint16_t celsius_flag_ = 1, fahrenheit_flag_ = 0;  // the temperature screen's radio pair
    char macro_text_[160] = {};  // the macro screen's two fields
    char macro_name_[12] = {};
};

}  // namespace gridward
