// The screens that edit the configuration record: communication parameters,
// the resident monitor's parameters, the temperature unit.
#include "pc/kit/kit_form.h"
#include "pc/kit/kit_keys.h"
#include "pc/kit/kit_window.h"
#include "shell/shell_state.h"

namespace gridward {

namespace {
constexpr uint16_t key_enter = 0x1C0D, select_code = 0x4605;
constexpr int comm_apply = 11, comm_save = 12, tsr_save = 7, unit_apply = 3, unit_save = 4;
constexpr int comm_first_button = 10, tsr_first_button = 6;
}  // namespace

void shell::bind_comm_parameters(kit_window* w) {
    int16_t* flags[8] = {&cnf.com1,        &cnf.com2,       &cnf.com3,      &cnf.com4,
                         &cnf.link_direct, &cnf.link_modem, &cnf.dial_tone, &cnf.dial_pulse};
    for (int i = 0; i < 8; ++i) kit_field_bind_flag(w, i, flags[i]);
    kit_field_bind_text(w, 8, cnf.modem_init, 64);
    kit_field_bind_text(w, 9, cnf.phone_number, 43);
    kit_form_set_key_function(w, [](kit_window* form, uint16_t key) {
        int field = kit_form_cursor(form);
        if (key == key_enter && field >= comm_first_button) {
            kit_push_key(select_code);  // Enter on a button acts like a click
            return 1;
        }
        if (key == key_enter && field < 8) return 1;  // nothing on the flags
        return inter_field_grid(form, key);
    });
}

void shell::bind_tsr_parameters(kit_window* w) {
    kit_field_bind_number(w, 0, &cnf.monitor_hours);
    kit_field_bind_flag(w, 1, &cnf.shutdown_on_runtime);
    kit_field_bind_flag(w, 2, &cnf.off_option_a);
    kit_field_bind_flag(w, 3, &cnf.shutdown_on_temperature);
    kit_field_bind_number(w, 4, &cnf.runtime_threshold);
    kit_field_bind_number(w, 5, &cnf.off_delay);
    kit_form_set_key_function(w, [](kit_window* form, uint16_t key) {
        if (key == key_enter && kit_form_cursor(form) >= tsr_first_button) {
            kit_push_key(select_code);
            return 1;
        }
        return inter_field_grid(form, key);
    });
}

int shell::comm_parameters_action(void*, int) {
    cnf_record snapshot = cnf;
    if (!comm_first_use_done_) {
        bind_comm_parameters(screens[scr_comm_parameters]);
        cnf_file.reread(cnf);
        snapshot = cnf;
        comm_first_use_done_ = true;
    }
    kit_window* w = screens[scr_comm_parameters];
    kit_form_set_cursor(w, 0);
    kit_window_paint(w, KIT_PAINT_ALL);
    int code = kit_window_run(w);
    if (code == comm_save) cnf_file.save(cnf);
    else if (code != comm_apply) cnf = snapshot;
    kit_window_remove(w);
    return 0;
}

int shell::tsr_parameters_action(void*, int) {
    cnf_record snapshot = cnf;
    if (!tsr_first_use_done_) {
        bind_tsr_parameters(screens[scr_tsr_parameters]);
        cnf_file.reread(cnf);
        snapshot = cnf;
        tsr_first_use_done_ = true;
    }
    kit_window* w = screens[scr_tsr_parameters];
    kit_form_set_cursor(w, 0);
    kit_window_paint(w, KIT_PAINT_ALL);
    int code = kit_window_run(w);
    if (code == tsr_save) cnf_file.save(cnf);
    else cnf = snapshot;
    kit_window_remove(w);
    return 0;
}

int shell::temperature_action(void*, int) {
    kit_window* w = screens[scr_temperature];
    celsius_flag_ = cnf.temp_unit == 'C';
    fahrenheit_flag_ = !celsius_flag_;
    kit_field_bind_flag(w, 0, &celsius_flag_);
    kit_field_bind_flag(w, 1, &fahrenheit_flag_);
    kit_window_paint(w, KIT_PAINT_ALL);
    int code = kit_window_run(w);
    if (code == unit_save) cnf_file.reread(cnf);
    if (code == unit_apply || code == unit_save) cnf.temp_unit = celsius_flag_ ? 'C' : 'F';
    if (code == unit_save) cnf_file.save(cnf);
    kit_window_remove(w);
    return 0;
}

}  // namespace gridward
