#pragma once
// The programs this PC holds, and the files that come with them.
#include "pc/boot/computer.h"

namespace pc {

// The programs' directory on drive C:, a DOS path from the root.
constexpr char gridward_directory[] = "\\GRIDWARD";

// Registers gridward, gwlog and gwmacro and sets what C:\GRIDWARD gets on a new
// drive: their program files and the program directory's own files (screen file,
// help file, logo), which the binary carries.
void install_system_programs(computer& pc);

}  // namespace pc
