#pragma once
// gridward, the interactive program: start-up, the main menu and the exit, and
// the rooms (one screen or a few) that put their actions in the menu's table.
#include <initializer_list>
#include <memory>

#include "pc/dos/program.h"

namespace gridward {

struct gridward_run;

// Puts a room's actions in the run's menu table (register_action). Called at
// start-up in the order given, with the screens and the configuration loaded.
using room_registration = void (*)(gridward_run& run);

// gridward with these rooms; a code that no room registers does nothing.
std::unique_ptr<pc::dos::program> make_program(std::initializer_list<room_registration> rooms);

// Shell's own rooms: about and exit, the parameter screens, the macro screen.
void register_shell_actions(gridward_run& run);

}  // namespace gridward
