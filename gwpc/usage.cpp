#include "gwpc/usage.h"

#include <cstdlib>

namespace gwpc {

const char* usage() {
    return "usage: gwpc [OPTIONS]\n"
           "One virtual PC with GridWard's programs, booted to its C:\\GRIDWARD> prompt.\n"
           "\n"
           "The PC:\n"
           "  --drive DIR            host directory of drive C: (default ~/.local/share/gridward/C)\n"
           "  --cpu 86|286|386       processor (default 386)\n"
           "  --memory KB            conventional memory, 64 to 640 (default 640)\n"
           "  --date YYYY-MM-DDTHH:MM:SS   machine clock at boot (default: host local time)\n"
           "  --time virtual|real    machine time (default real; virtual with headless, unless --vnc)\n"
           "  --read-only            drive C: refuses every write (a write-protect error)\n"
           "  --disk-latency MS      time a disk access takes (default 2)\n"
           "\n"
           "Screen and input:\n"
           "  --frontend window|terminal|headless  default: window with a display, else terminal;\n"
           "                                       headless when --script is given\n"
           "  --video ega|cga|mda    display adapter (default ega; cga with the terminal frontend)\n"
           "  --mouse | --no-mouse   a mouse driver on INT 33h, or none (default none)\n"
           "  --vnc [ADDR:]PORT      also show the screen to VNC viewers on ADDR (default 127.0.0.1)\n"
           "  --vnc-password-file FILE  the VNC password, first line of FILE (mode 600); needed\n"
           "                         when ADDR is not a loopback address\n"
           "  --vnc-web DIR          serve noVNC's page from DIR (/usr/share/novnc) on PORT - 100\n"
           "\n"
           "Serial ports and printers:\n"
           "  --com1 .. --com4 SPEC  ups[:type0|:type1] | modem | tty:DEVICE | pty[:LINK]\n"
           "                         | tcp:HOST:PORT | listen:PORT | loop | none   (default: --com1 ups:type0)\n"
           "  --lpt1 .. --lpt3 SPEC  file:PATH | png:DIR | off | paper-out | none\n"
           "\n"
           "Running and testing:\n"
           "  --run \"COMMAND LINE\"   run after AUTOEXEC.BAT (repeatable)\n"
           "  --script FILE          run a scenario; exit 0 when every expectation is met\n"
           "  --trace FILE           write the machine trace\n"
           "  --control SOCKET       accept scenario lines on a Unix socket while running\n"
           "\n"
           "Watching the UPS from other machines:\n"
           "  --nut [ADDR:]PORT      serve the resident monitor's readings as a NUT server\n"
           "                         (upsc, upsmon; NUT's port is 3493); ADDR default 127.0.0.1\n"
           "  --nut-users FILE       USER PASSWORD lines that upsmon may log in with; only\n"
           "                         its owner may read the file\n"
           "\n"
           "  --help, -h             this text\n"
           "  --version              gwpc's version\n"
           "\n"
           "Exit status: the PC's (0 after EXIT at the prompt); 2 for a wrong option or a\n"
           "device that cannot be set up; 1 for a scenario whose expectation failed.\n";
}

std::string default_drive_dir() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (data && *data) base = data;
    else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.local/share";
    }
    return base + "/gridward/C";
}

}  // namespace gwpc
