#include "pc/boot/options.h"

#include <arpa/inet.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "pc/net/listen_address.h"

namespace pc {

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

namespace {

// The whole text must be the date: strptime stops where the format ends and takes
// 31 days in every month, so the day is checked against the calendar.
bool parse_date(const std::string& s, std::time_t& out) {
    std::tm t{};
    const char* rest = strptime(s.c_str(), "%Y-%m-%dT%H:%M:%S", &t);
    if (!rest || *rest) return false;
    if (t.tm_year + 1900 < 1980 || t.tm_year + 1900 > 2099) return false;
    std::tm asked = t;
    std::time_t when = timegm(&t);
    std::tm back{};
    if (!gmtime_r(&when, &back)) return false;
    if (back.tm_year != asked.tm_year || back.tm_mon != asked.tm_mon || back.tm_mday != asked.tm_mday ||
        back.tm_hour != asked.tm_hour || back.tm_min != asked.tm_min || back.tm_sec != asked.tm_sec)
        return false;
    out = when;
    return true;
}

// A scenario is a file that can be read: a directory would read as no lines at all.
bool readable_file(const std::string& path, std::string& why) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return why = std::string(std::strerror(errno)), false;
    if (S_ISDIR(st.st_mode)) return why = "is a directory", false;
    if (!S_ISREG(st.st_mode)) return why = "is not a plain file", false;
    if (::access(path.c_str(), R_OK) != 0) return why = std::string(std::strerror(errno)), false;
    return true;
}

std::time_t host_local_now() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return timegm(&t);
}

bool com_spec_valid(const std::string& s) {
    for (const char* fixed : {"ups", "ups:type0", "ups:type1", "modem", "pty", "loop", "none"})
        if (s == fixed) return true;
    for (const char* prefix : {"tty:", "pty:", "tcp:", "listen:"})
        if (s.rfind(prefix, 0) == 0 && s.size() > std::strlen(prefix)) return true;
    return false;
}

// [ADDR:]PORT, ADDR an IPv4 address or localhost.
bool parse_vnc(const std::string& s, std::string& address, int& port) {
    size_t colon = s.rfind(':');
    std::string host = colon == std::string::npos ? "127.0.0.1" : s.substr(0, colon);
    std::string digits = colon == std::string::npos ? s : s.substr(colon + 1);
    if (host == "localhost") host = "127.0.0.1";
    in_addr a{};
    if (::inet_pton(AF_INET, host.c_str(), &a) != 1) return false;
    char* end = nullptr;
    long p = std::strtol(digits.c_str(), &end, 10);
    if (digits.empty() || !end || *end || p < 1 || p > 65535) return false;
    address = host;
    port = int(p);
    return true;
}

bool loopback(const std::string& ipv4) { return ipv4.rfind("127.", 0) == 0; }

bool lpt_spec_valid(const std::string& s) {
    return s == "off" || s == "paper-out" || s == "none" || (s.rfind("file:", 0) == 0 && s.size() > 5) ||
           (s.rfind("png:", 0) == 0 && s.size() > 4);
}

}  // namespace

bool parse_options(int argc, char** argv, gwpc_options& o, std::string& error) {
    bool frontend_given = false, time_given = false, video_given = false, date_given = false;
    o.pc.drive_dir.clear();
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& v) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--version") {
            o.version = true;
            return true;
        }
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--frontend") {
            if (!value(v)) return false;
            frontend_given = true;
            if (v == "window") o.frontend = frontend_kind::window;
            else if (v == "terminal") o.frontend = frontend_kind::terminal;
            else if (v == "headless") o.frontend = frontend_kind::headless;
            else return error = "unknown frontend \"" + v + "\"", false;
        } else if (a == "--drive") {
            if (!value(o.pc.drive_dir)) return false;
            if (o.pc.drive_dir.empty()) return error = "--drive needs a directory", false;
        } else if (a.size() == 6 && a.rfind("--com", 0) == 0 && a[5] >= '1' && a[5] <= '4') {
            if (!value(v)) return false;
            if (!com_spec_valid(v)) return error = "bad " + a + " \"" + v + "\"", false;
            o.pc.com[size_t(a[5] - '1')] = v;
        } else if (a.size() == 6 && a.rfind("--lpt", 0) == 0 && a[5] >= '1' && a[5] <= '3') {
            if (!value(v)) return false;
            if (!lpt_spec_valid(v)) return error = "bad " + a + " \"" + v + "\"", false;
            o.pc.lpt[size_t(a[5] - '1')] = v;
        } else if (a == "--video") {
            if (!value(v)) return false;
            video_given = true;
            if (v == "ega") o.pc.video = adapter_kind::ega;
            else if (v == "cga") o.pc.video = adapter_kind::cga;
            else if (v == "mda") o.pc.video = adapter_kind::mda;
            else return error = "unknown video adapter \"" + v + "\"", false;
        } else if (a == "--mouse") {
            o.pc.mouse = true;
        } else if (a == "--no-mouse") {
            o.pc.mouse = false;
        } else if (a == "--vnc") {
            if (!value(v)) return false;
            if (!parse_vnc(v, o.vnc_address, o.vnc_port))
                return error = "--vnc takes [ADDR:]PORT, ADDR an IPv4 address (\"" + v + "\")", false;
        } else if (a == "--vnc-password-file") {
            if (!value(o.vnc_password_file)) return false;
            if (o.vnc_password_file.empty()) return error = "--vnc-password-file needs a file", false;
        } else if (a == "--vnc-web") {
            if (!value(o.vnc_web)) return false;
            if (o.vnc_web.empty()) return error = "--vnc-web needs a directory", false;
        } else if (a == "--cpu") {
            if (!value(v)) return false;
            if (v == "86" || v == "8086") o.pc.cpu = cpu_model::i8086;
            else if (v == "286") o.pc.cpu = cpu_model::i286;
            else if (v == "386") o.pc.cpu = cpu_model::i386;
            else return error = "unknown CPU \"" + v + "\"", false;
        } else if (a == "--memory") {
            if (!value(v)) return false;
            char* end = nullptr;
            long kb = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || !end || *end || kb < 64 || kb > 640) return error = "--memory takes 64 to 640 (KB)", false;
            o.pc.memory_kb = uint16_t(kb);
        } else if (a == "--date") {
            if (!value(v)) return false;
            if (!parse_date(v, o.pc.boot_clock)) return error = "--date takes YYYY-MM-DDTHH:MM:SS (1980-2099)", false;
            date_given = true;
        } else if (a == "--time") {
            if (!value(v)) return false;
            time_given = true;
            if (v == "virtual") o.pc.time = time_mode::virtual_time;
            else if (v == "real") o.pc.time = time_mode::real_time;
            else return error = "--time takes virtual or real", false;
        } else if (a == "--run") {
            if (!value(v)) return false;
            o.pc.run_lines.push_back(v);
        } else if (a == "--script") {
            if (!value(o.script)) return false;
            std::string why;
            if (o.script.empty()) return error = "--script needs a file", false;
            if (!readable_file(o.script, why)) return error = "--script " + o.script + ": " + why, false;
        } else if (a == "--trace") {
            if (!value(o.pc.trace_file)) return false;
        } else if (a == "--control") {
            if (!value(o.control_socket)) return false;
        } else if (a == "--nut") {
            if (!value(o.nut)) return false;
            net::listen_address where;
            if (!net::parse_listen_address(o.nut, where))
                return error = "--nut takes [ADDR:]PORT (ADDR numeric, an IPv6 one in brackets)", false;
        } else if (a == "--nut-users") {
            if (!value(o.nut_users)) return false;
            if (o.nut_users.empty()) return error = "--nut-users needs a file", false;
        } else if (a == "--read-only") {
            o.pc.read_only = true;
        } else if (a == "--disk-latency") {
            if (!value(v)) return false;
            char* end = nullptr;
            double ms = std::strtod(v.c_str(), &end);
            // Written so that NaN is refused too: every comparison with it is false.
            if (v.empty() || !end || *end || !(ms >= 0 && ms <= 10000)) return error = "--disk-latency takes milliseconds", false;
            o.pc.disk_latency = nanoseconds(ms * double(ns_per_ms));
        } else {
            return error = "unknown option \"" + a + "\" (see --help)", false;
        }
    }
    if (!o.vnc_port && (!o.vnc_password_file.empty() || !o.vnc_web.empty()))
        return error = std::string(o.vnc_web.empty() ? "--vnc-password-file" : "--vnc-web") + " needs --vnc", false;
    // VNC's own traffic is not encrypted and its passwords are weak: beyond this
    // machine, only with a password (README: better an SSH tunnel).
    if (o.vnc_port && !loopback(o.vnc_address) && o.vnc_password_file.empty())
        return error = "--vnc on " + o.vnc_address + " needs --vnc-password-file (or use 127.0.0.1 and an SSH tunnel)",
               false;
    if (!o.vnc_web.empty() && vnc_web_port(o.vnc_port) < 1)
        return error = "--vnc-web serves its page on the VNC port less 100: give --vnc a port above 100", false;
    if (!o.nut_users.empty() && o.nut.empty()) return error = "--nut-users needs --nut", false;
    if (!frontend_given) {
        if (!o.script.empty()) o.frontend = frontend_kind::headless;
        else {
            const char* display = std::getenv("DISPLAY");
            const char* wayland = std::getenv("WAYLAND_DISPLAY");
            bool has_display = (display && *display) || (wayland && *wayland);
            o.frontend = has_display ? frontend_kind::window : frontend_kind::terminal;
        }
    }
    if (!time_given)
        o.pc.time = o.frontend == frontend_kind::headless && !o.vnc_port ? time_mode::virtual_time : time_mode::real_time;
    if (!video_given && o.frontend == frontend_kind::terminal) o.pc.video = adapter_kind::cga;
    if (!date_given) o.pc.boot_clock = host_local_now();
    if (o.pc.drive_dir.empty()) o.pc.drive_dir = default_drive_dir();
    return true;
}

}  // namespace pc
