#pragma once
// gwmacro: installs a shutdown macro in the resident monitor, from a macro text
// after "/" or from a .GWM file in the program directory, or removes it.
#include <memory>

#include "pc/dos/program.h"

namespace gwmacro {

std::unique_ptr<pc::dos::program> make_program();

}  // namespace gwmacro
