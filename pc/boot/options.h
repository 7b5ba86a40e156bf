#pragma once
// The gwpc command line.
#include <string>

#include "pc/boot/computer.h"

namespace pc {

enum class frontend_kind { window, terminal, headless };

struct gwpc_options {
    pc_config pc;
    frontend_kind frontend = frontend_kind::window;
    std::string script;
    std::string control_socket;
    std::string nut;        // [ADDR:]PORT of the NUT network server, or empty
    std::string nut_users;  // its USER PASSWORD file
    bool help = false;
    bool version = false;
};

// False with a message for the user when the command line is wrong.
bool parse_options(int argc, char** argv, gwpc_options& out, std::string& error);
const char* usage();
// Where drive C: lives when --drive is not given.
std::string default_drive_dir();

}  // namespace pc
