#pragma once
// gridward, the interactive program: start-up, the screens, the main menu.
#include <memory>

#include "pc/dos/program.h"

namespace gridward {

std::unique_ptr<pc::dos::program> make_program();

}  // namespace gridward
