#pragma once
// The system's own programs, registered on every PC.
#include "pc/dos/program.h"

namespace pc {

void register_system_programs(dos::program_registry& programs);

}  // namespace pc
