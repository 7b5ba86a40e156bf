#include "gwpc/programs.h"

#include "analysis/analysis_room.h"
#include "macro/gwmacro.h"
#include "resident/resident.h"
#include "shell/gridward.h"

namespace pc {

void register_system_programs(dos::program_registry& programs) {
    programs.add({"GRIDWARD", "GRIDWARD.EXE", 0x1000, [] {
                      // gridward is its rooms: each puts its screens' actions in the main menu.
                      return gridward::make_program({gridward::register_shell_actions, gridward::register_analysis_actions});
                  }});
    programs.add({"GWLOG", "GWLOG.EXE", 0x0400, gwlog::make_program});
    programs.add({"GWMACRO", "GWMACRO.EXE", 0x0400, gwmacro::make_program});
}

}  // namespace pc
