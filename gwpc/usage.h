#pragma once
// What gwpc tells about itself, and where it keeps drive C: unless told.
#include <string>

namespace gwpc {

const char* usage();
// $XDG_DATA_HOME/gridward/C, or ~/.local/share/gridward/C.
std::string default_drive_dir();

}  // namespace gwpc
