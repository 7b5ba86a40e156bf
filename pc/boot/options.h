#pragma once
// gwpc's options: read from words of any source (the command line, and a file of
// them as well), then settled, so that what was not given follows from what was.
#include <set>
#include <string>
#include <string_view>
#include <vector>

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
    // The options given, by name ("--frontend"): settling leaves them as they are.
    std::set<std::string, std::less<>> given;
    bool was_given(std::string_view name) const { return given.contains(name); }
};

// The words of a command line after the program's name.
std::vector<std::string> command_line_words(int argc, char** argv);
// Takes the options in `words` ("--drive", "DIR", "--mouse", ...) in order, a
// later one over an earlier; stops after --version. False with a message for the
// user at the first word that is wrong.
bool read_options(const std::vector<std::string>& words, gwpc_options& out, std::string& error);
// Once every source is read: checks the options that need each other and settles
// the ones not given (frontend, time, video, date). False with a message.
bool settle_options(gwpc_options& out, std::string& error);
// Both, for the command line alone. A drive not given stays as `out` had it.
bool parse_options(const std::vector<std::string>& words, gwpc_options& out, std::string& error);
bool parse_options(int argc, char** argv, gwpc_options& out, std::string& error);

// The port of the VNC server's web page (noVNC): the VNC port less 100, as VNC's
// own viewers had it (5800 for 5900).
constexpr int vnc_web_port(int vnc_port) { return vnc_port - 100; }

}  // namespace pc
