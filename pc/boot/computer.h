#pragma once
// One PC put together: machine, BIOS, DOS, the command interpreter and the
// registered programs. Booting it runs the primary shell until the PC stops.
#include <array>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "pc/bios/bios.h"
#include "pc/boot/embedded_file.h"
#include "pc/command/command.h"
#include "pc/devices/com_ports.h"
#include "pc/devices/keyboard_controller.h"
#include "pc/devices/video_adapter.h"
#include "pc/dos/dos.h"
#include "pc/drivers/mouse.h"
#include "pc/machine/machine.h"

namespace pc {

// What a drive gets at boot when it lacks it: the programs' directory with a stub
// file for each registered program and the files that come with them, and an
// AUTOEXEC.BAT that puts the directory on the PATH and makes it the current one.
// Whoever registers the programs names the directory.
struct installation {
    std::string directory;  // a DOS path from the root ("\TOOLS"); empty: the root
    std::vector<embedded_file> files;
};

struct pc_config {
    std::string drive_dir;
    adapter_kind video = adapter_kind::ega;
    bool mouse = false;
    cpu_model cpu = cpu_model::i386;
    uint16_t memory_kb = 640;
    std::time_t boot_clock = 0;  // local time as if it were UTC
    time_mode time = time_mode::virtual_time;
    std::array<std::string, 4> com{"ups:type0", "none", "none", "none"};
    std::array<std::string, 3> lpt{"none", "none", "none"};
    std::vector<std::string> run_lines;
    std::string trace_file;
    bool read_only = false;
    nanoseconds disk_latency = 2 * ns_per_ms;
};

class computer {
public:
    explicit computer(const pc_config& cfg);
    ~computer();
    computer(const computer&) = delete;
    computer& operator=(const computer&) = delete;

    // Programs are registered, and what they bring is set, before boot.
    dos::program_registry programs;
    installation setup;

    // Creates what drive C: lacks: the shell, the program directory with the
    // programs' files and what comes with them, AUTOEXEC.BAT. Never overwrites a
    // file that exists. False with a reason.
    bool prepare_drive(std::string& error);
    // Runs the primary shell until the PC stops; the exit status.
    int boot();
    const std::string& diagnostic() const { return diagnostic_; }

    // In graphics mode the text comes from the character shadow.
    text_screen screen() const { return adapter.graphics() ? adapter.shadow_screen() : adapter.read_screen(); }
    // The screen as UTF-8 text, one line a row, trailing blanks dropped.
    std::string screen_text() const;
    // How many times the command interpreter has started waiting for a line.
    uint64_t prompts() const { return prompts_; }

    pc_config cfg;
    machine m;
    devices::video_adapter adapter;
    devices::keyboard_controller keyboard;
    bios b;
    // Installed at boot when the configuration asks for a mouse.
    drivers::mouse_driver mouse;
    dos::kernel k;
    command::shell_hooks hooks;
    devices::com_ports com;

    // What could not be set up for the printers ("LPT1: cannot make the folder
    // ..."), one line each; empty when all of them work.
    const std::string& printer_errors() const { return printer_errors_; }
    // One line about a host side that fails while the PC runs (a printer's file
    // or pages that cannot be written, "LPT1: ..."); on stderr unless replaced.
    std::function<void(const std::string& line)> notice;

private:
    void attach_printers();

    uint64_t prompts_ = 0;
    std::string diagnostic_;
    std::string printer_errors_;
};

std::string screen_as_text(const text_screen& s);

}  // namespace pc
