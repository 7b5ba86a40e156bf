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
    // The resident monitor's events as lines on stderr (settled: on when headless), and the
    // command run for each.
    bool event_log = false;
    std::string notify;
    // --export data|saved|events: a log written to stdout in --format csv|json.
    std::string export_log;
    std::string export_format = "csv";
    // The option file of --config, and --no-config for none.
    std::string config_file;
    bool no_config = false;
    bool help = false;
    bool version = false;
    // The options given, by name ("--frontend"): settling leaves them as they are.
    std::set<std::string, std::less<>> given;
    bool was_given(std::string_view name) const { return given.contains(name); }
    // What settling has to say about a choice it kept (one line each).
    std::vector<std::string> warnings;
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
// An option file: one option a line, its name without the dashes and its value
// after it as one word ("com1 tty:/dev/ttyUSB0", "run echo /EXIT^M"; double
// quotes around the value are taken off), blank lines and lines that start with
// "#". Taken into `out` as the command line's words would be. False with
// "PATH:LINE: why" at the first line that is wrong.
bool read_options_file(const std::string& path, gwpc_options& out, std::string& error);
// The same for the text of one (`name` stands for its path in messages).
bool read_options_text(std::string_view text, const std::string& name, gwpc_options& out, std::string& error);
// The command line over an option file, then settled: the file is --config's, or
// `default_file` when that one exists (none with --no-config or an empty
// `default_file`). The command line wins: an option it gives replaces the file's,
// its --run lines all of the file's. --help and --version read no file.
bool parse_options_and_file(const std::vector<std::string>& words, const std::string& default_file,
                            gwpc_options& out, std::string& error);
// Both, for the command line alone. A drive not given stays as `out` had it.
bool parse_options(const std::vector<std::string>& words, gwpc_options& out, std::string& error);
bool parse_options(int argc, char** argv, gwpc_options& out, std::string& error);

// The port of the VNC server's web page (noVNC): the VNC port less 100, as VNC's
// own viewers had it (5800 for 5900).
constexpr int vnc_web_port(int vnc_port) { return vnc_port - 100; }

}  // namespace pc
