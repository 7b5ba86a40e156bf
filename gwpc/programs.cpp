#include "gwpc/programs.h"

#include "analysis/analysis_room.h"
#include "analysis/report_viewer.h"
#include "macro/gwmacro.h"
#include "monitor/realtime_monitor.h"
#include "resident/resident.h"
#include "shell/gridward.h"

namespace pc {

// Made at build time from data/ and the drawn logo.
extern const embedded_file gridward_files[];
extern const int gridward_files_count;

void install_system_programs(computer& pc) {
    dos::program_registry& programs = pc.programs;
    programs.add({"GRIDWARD", "GRIDWARD.EXE", 0x1000, [] {
                      // gridward is its rooms: each puts its screens' actions in the main menu.
                      return gridward::make_program({gridward::register_shell_actions,
                                                     gridward::register_analysis_actions,
                                                     gridward::register_report_viewer_actions,
                                                     gridward::register_monitor_actions});
                  }});
    programs.add({"GWLOG", "GWLOG.EXE", 0x0400, gwlog::make_program});
    programs.add({"GWMACRO", "GWMACRO.EXE", 0x0400, gwmacro::make_program});
    pc.setup.directory = gridward_directory;
    pc.setup.files.assign(gridward_files, gridward_files + gridward_files_count);
}

}  // namespace pc
