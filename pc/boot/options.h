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
    // --vnc [ADDR:]PORT (port 0: no VNC server), its password file and web page.
    std::string vnc_address = "127.0.0.1";
    int vnc_port = 0;
    std::string vnc_password_file, vnc_web;
    std::string nut;        // [ADDR:]PORT of the NUT network server, or empty
    std::string nut_users;  // its USER PASSWORD file
    bool help = false;
    bool version = false;
};

// False with a message for the user when the command line is wrong.
bool parse_options(int argc, char** argv, gwpc_options& out, std::string& error);
const char* usage();
// The port of the VNC server's web page (noVNC): the VNC port less 100, as VNC's
// own viewers had it (5800 for 5900).
constexpr int vnc_web_port(int vnc_port) { return vnc_port - 100; }
// Where drive C: lives when --drive is not given.
std::string default_drive_dir();

}  // namespace pc
