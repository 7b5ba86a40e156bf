#pragma once
// The programs this PC holds: the system's three, registered before boot.
#include "pc/dos/program.h"

namespace pc {

void register_system_programs(dos::program_registry& programs);

}  // namespace pc
