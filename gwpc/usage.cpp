/*
 * Builds gwpc's help text and the default places of its option file and of drive C:. The functions
 * share no state: the two path functions read the environment afresh at each call and only join
 * strings, so a path they return need not exist. usage prints the option file's path as it is
 * handed in. The default of --drive is plain text in the help, so a change to default_drive_dir
 * has to be made there by hand as well.
 */
#include "gwpc/usage.h"

#include <cstdlib>

namespace gwpc {

// Returns the text and leaves printing to the caller. The defaults, limits and exit codes in it
// are plain words that nothing here ties to the code applying them; the 3 under "Exit status", for
// example, has to stay equal to shutdown_status in usage.h.
std::string usage(const std::string& config_file) {
    // The first literal is made a std::string so that + joins text; two bare literals cannot be
    // added. Literals standing side by side become one before any + is applied, so only
    // config_file, near the end, needs a + on both sides.
    return std::string("usage: gwpc [OPTIONS]\n")+
           "One virtual PC with GridWard's programs, booted to its C:\\GRIDWARD> prompt.\n"
           "\n"
           "The PC:\n"
           "  --drive DIR            host directory of drive C: (default ~/.local/share/gridward/C)\n"
           "  --cpu 86|286|386       processor (default 386)\n"
           "  --memory KB            conventional memory, 64 to 640 (default 640)\n"
           "  --date YYYY-MM-DDTHH:MM:SS   machine clock at boot (default: host local time)\n"
           "  --time virtual|real    machine time (default real; virtual with headless, unless\n"
           "                         --vnc or a host line: tty:, pty, tcp:, listen:)\n"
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
           "gwlog's events and logs for the host:\n"
           "  --event-log | --no-event-log  each line gwlog adds to PWR_LOG.TXT also on stderr,\n"
           "                         with the machine's time (default: on with headless)\n"
           "  --notify CMD           run CMD for each of them, with GRIDWARD_TIME and\n"
           "                         GRIDWARD_EVENT in its environment (CMD is split into\n"
           "                         words and run without a shell; the PC never waits for it)\n"
           "  --export data|saved|events  write GW_DAT.TXT, GW_DAT.SAV or PWR_LOG.TXT of\n"
           "                         the drive's C:\\GRIDWARD to stdout, and exit\n"
           "  --format csv|json      CSV with a header line (default), or JSON Lines\n"
           "\n"
           "Options from a file:\n"
           "  --config FILE          read options from FILE before the command line, one a\n"
           "                         line without the dashes (\"com1 tty:/dev/ttyUSB0\",\n"
           "                         \"run gwlog\"), # comment lines; the command line wins\n"
           "                         (default: " + config_file + ",\n"
           "                         read when it exists)\n"
           "  --no-config            read no option file\n"
           "\n"
           "  --help, -h             this text\n"
           "  --version              gwpc's version\n"
           "\n"
           "Exit status: the PC's (0 after EXIT at the prompt, and after SIGTERM, SIGINT or\n"
           "SIGHUP, which stop the PC with its files whole); 3 when the PC ended after gwlog\n"
           "activated its shutdown (its macro typed EXIT): time to shut the host down; 2 for\n"
           "a wrong option or a device that cannot be set up; 1 for a scenario whose\n"
           "expectation failed, or a log --export could not read.\n";
}

// Takes the first base that is set and appends a fixed tail. XDG_CONFIG_HOME=/cfg gives
// /cfg/gridward/gwpc.conf; HOME=/home/u alone gives /home/u/.config/gridward/gwpc.conf; with
// neither set the result is ./.config/gridward/gwpc.conf, relative to the current directory.
std::string default_config_file() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // getenv gives null for an unset variable, so the pointer is tested before its first
    // character. A variable set to nothing counts as unset; otherwise the path would start at the
    // root, as /gridward/gwpc.conf.
    if (config && *config) base = config;
    else {
        const char* home = std::getenv("HOME");
        // The conditional yields a bare char pointer, so it has to become a std::string before
        // "/.config" can be added.
        base = std::string(home && *home ? home : ".") + "/.config";
    }
    return base + "/gridward/gwpc.conf";
}

// Same steps as default_config_file: XDG_DATA_HOME=/data gives /data/gridward/C, and HOME=/home/u
// alone gives /home/u/.local/share/gridward/C. With neither set, the drive found depends on the
// directory gwpc is started in.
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
