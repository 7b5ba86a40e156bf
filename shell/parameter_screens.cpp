#include "shell/parameter_screens.h"

#include "pc/bios/key_codes.h"
#include "pc/kit/kit_form.h"
#include "pc/kit/kit_keys.h"
#include "pc/kit/kit_window.h"
#include "shell/gridward_run.h"

namespace gridward {

namespace {

constexpr int comm_apply = 11, comm_save = 12, tsr_save = 7, unit_apply = 3, unit_save = 4;
constexpr int comm_first_button = 10, tsr_first_button = 6;

void bind_comm_parameters(cnf_record& cnf, kit_window* w) {
    int16_t* flags[8] = {&cnf.com1,        &cnf.com2,       &cnf.com3,      &cnf.com4,
                         &cnf.link_direct, &cnf.link_modem, &cnf.dial_tone, &cnf.dial_pulse};
    for (int i = 0; i < 8; ++i) kit_field_bind_flag(w, i, flags[i]);
    kit_field_bind_text(w, 8, cnf.modem_init, 64);
    kit_field_bind_text(w, 9, cnf.phone_number, 43);
    kit_form_set_key_function(w, [](kit_window* form, uint16_t key) {
        int field = kit_form_cursor(form);
        if (key == key_codes::enter && field >= comm_first_button) {
            kit_push_key(KIT_SELECT);  // Enter on a button acts like a click
            return 1;
        }
        if (key == key_codes::enter && field < 8) return 1;  // nothing on the flags
        return inter_field_grid(form, key);
    });
}

void bind_tsr_parameters(cnf_record& cnf, kit_window* w) {
    kit_field_bind_number(w, 0, &cnf.monitor_hours);
    kit_field_bind_flag(w, 1, &cnf.shutdown_on_runtime);
    kit_field_bind_flag(w, 2, &cnf.off_option_a);
    kit_field_bind_flag(w, 3, &cnf.shutdown_on_temperature);
    kit_field_bind_number(w, 4, &cnf.runtime_threshold);
    kit_field_bind_number(w, 5, &cnf.off_delay);
    kit_form_set_key_function(w, [](kit_window* form, uint16_t key) {
        if (key == key_codes::enter && kit_form_cursor(form) >= tsr_first_button) {
            kit_push_key(KIT_SELECT);
            return 1;
        }
        return inter_field_grid(form, key);
    });
}

// A form of the record's fields: bound on first use (and the record read again
// then), run from its first field; Save writes the record, Apply (on a form that
// has it) keeps the edits, anything else (Cancel, Esc, a click that ends the
// form) puts the record back as it was.
void run_parameter_form(gridward_run& run, kit_window* w, bool& bound, void (*bind)(cnf_record&, kit_window*),
                        int save_code, bool has_apply, int apply_code) {
    cnf_record snapshot = run.cnf;
    if (!bound) {
        bind(run.cnf, w);
        run.cnf_file.reread(run.cnf);
        snapshot = run.cnf;
        bound = true;
    }
    kit_form_set_cursor(w, 0);
    kit_window_paint(w, KIT_PAINT_ALL);
    int code = kit_window_run(w);
    if (code == save_code) run.cnf_file.save(run.cnf);
    else if (!has_apply || code != apply_code) run.cnf = snapshot;
    kit_window_remove(w);
}

int comm_parameters_action(void* data, int) {
    gridward_run& run = run_of(data);
    run_parameter_form(run, run.screens[scr_comm_parameters], run.parameters.comm_bound, bind_comm_parameters,
                       comm_save, true, comm_apply);
    return 0;
}

int tsr_parameters_action(void* data, int) {
    gridward_run& run = run_of(data);
    run_parameter_form(run, run.screens[scr_tsr_parameters], run.parameters.tsr_bound, bind_tsr_parameters,
                       tsr_save, false, 0);
    return 0;
}

int temperature_action(void* data, int) {
    gridward_run& run = run_of(data);
    parameter_room& room = run.parameters;
    kit_window* w = run.screens[scr_temperature];
    room.celsius = run.cnf.temp_unit == 'C';
    room.fahrenheit = !room.celsius;
    kit_field_bind_flag(w, 0, &room.celsius);
    kit_field_bind_flag(w, 1, &room.fahrenheit);
    kit_window_paint(w, KIT_PAINT_ALL);
    int code = kit_window_run(w);
    if (code == unit_save) run.cnf_file.reread(run.cnf);
    if (code == unit_apply || code == unit_save) run.cnf.temp_unit = room.celsius ? 'C' : 'F';
    if (code == unit_save) run.cnf_file.save(run.cnf);
    kit_window_remove(w);
    return 0;
}

}  // namespace

void register_parameter_actions(gridward_run& run) {
    register_action(run, menu_comm_parameters, comm_parameters_action);
    register_action(run, menu_tsr_parameters, tsr_parameters_action);
    register_action(run, menu_temperature, temperature_action);
}

}  // namespace gridward
