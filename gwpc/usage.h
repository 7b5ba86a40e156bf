#pragma once
// What gwpc tells about itself, and where it keeps drive C: unless told.
#include <string>

namespace gwpc {

// gwpc's exit status when the PC ended after gwlog activated its shutdown (its
// macro typed EXIT): a wrapper knows to shut the host down.
constexpr int shutdown_status = 3;

// The options; `config_file` is where the option file is read unless told.
std::string usage(const std::string& config_file);
// $XDG_CONFIG_HOME/gridward/gwpc.conf, or ~/.config/gridward/gwpc.conf.
std::string default_config_file();
// $XDG_DATA_HOME/gridward/C, or ~/.local/share/gridward/C.
std::string default_drive_dir();

}  // namespace gwpc
