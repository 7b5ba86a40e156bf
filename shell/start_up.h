#pragma once
// gridward's start-up and exit: the video mode and the kit's display, the logo,
// the screens, the configuration, the help file, the timer-tick hook.
#include "shell/gridward.h"

namespace gridward {

// 0 when the run may go on to the menu; 1 after a failure, shown, and the exit.
// The rooms register their actions once the screens and the record are loaded.
int start_up(gridward_run& run, const char* start_path, const room_registration* rooms, int room_count);
// Puts back what start-up changed; a second call does nothing.
void exit_handler(gridward_run& run);

}  // namespace gridward
