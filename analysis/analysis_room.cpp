#include "analysis/analysis_room.h"

#include "analysis/data_log.h"
#include "analysis/graphs.h"
#include "analysis/print_screen.h"
#include "common/file_names.h"
#include "pc/kit/kit_form.h"
#include "pc/kit/kit_window.h"
#include "shell/frames.h"
#include "shell/gridward_run.h"

namespace gridward {

namespace {

// Alt-P in the graphs: the print selection, then the printer or a PCX file.
int analysis_print(gridward_run& run, int from_detail) {
    print_screen(run, from_detail ? print_from_detail : print_from_overview);
    return 0;
}

struct analysis_state : room_extension {
    analysis_summary summary;
    char analysis_title[32] = {};
};

int analysis_action(void* data, int code) { return analyse_data_log(run_of(data), code); }

}  // namespace

int analyse_data_log(gridward_run& run, int code) {
    analysis_state& state = room_state<analysis_state>(run);
    char path[96];
    program_path(path, sizeof path, run.program_dir,
                 code == menu_analyse_data_log ? data_log_file_name : data_save_file_name);
    data_log_reader log;
    int result = open_data_log(path, log);
    if (result != data_log_ok) {
        run.msg.message_box(data_log_message(result), 2, 1, "", "", "");
        return 0;
    }
    kit_window* popup = run.msg.status_popup("Loading data, please wait...");
    read_samples(log, run.cnf.temp_unit, state.summary);
    kit_window_destroy(popup);

    // The graphs stand on the shell's main background, as they do when they are
    // drawn again after a print, not on the menu and the logo.
    mouse_pointer_hide();
    restore_main_background();
    mouse_pointer_show();
    format_analysis_title(log.hours, state.analysis_title, sizeof state.analysis_title);
    kit_window* title = run.screens[scr_bottom];
    kit_field_bind_text(title, 0, state.analysis_title, 0);
    kit_window_paint(title, KIT_PAINT_ALL);

    analysis_view view;
    view.summary = &state.summary;
    view.table = log.table;
    view.title_screen = title;
    view.run = &run;
    view.print = analysis_print;
    show_analysis_graphs(view);

    kit_window_remove(title);
    release_samples(log.table);
    // The graphs painted over the menu; it is still up, so it is drawn again.
    kit_window_paint(run.screens[scr_menu], KIT_PAINT_ALL);
    return 0;
}

void register_analysis_actions(gridward_run& run) {
    register_action(run, menu_analyse_data_log, analysis_action);
    register_action(run, menu_analyse_saved_log, analysis_action);
}

}  // namespace gridward
