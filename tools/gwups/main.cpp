// gwups: the simulated TORVALE UPS on the far side of a host line, in real time,
// for a gwpc whose port is a pty or TCP, for a PC on a real serial port, or for a
// terminal program (minicom, picocom) that wants to talk to it. The UPS is the
// one gwpc simulates; the line runs at 1200 baud 8N1, and the UPS answers 30 ms
// after a command's CR, as it does inside gwpc.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>

#include "pc/devices/crossed_cable.h"
#include "pc/devices/pty_line.h"
#include "pc/devices/tcp_line.h"
#include "pc/devices/tty_line.h"
#include "pc/sim/ups.h"

namespace {

using namespace pc;

volatile std::sig_atomic_t stop_requested = 0;
void on_signal(int) { stop_requested = 1; }

const char usage[] =
    "usage: gwups [--type 0|1] (--pty | --listen PORT | --connect [HOST:]PORT | --tty DEVICE)\n"
    "  --pty             a new pseudo-terminal; its path is printed on the first line\n"
    "  --listen PORT     wait for a connection on 127.0.0.1:PORT (gwpc --com1 tcp:127.0.0.1:PORT),\n"
    "                    one client at a time; one that has gone is let go at once and what it\n"
    "                    sent that the UPS has not read yet is dropped: the next is answered at once\n"
    "  --connect PORT    connect to 127.0.0.1:PORT, or HOST:PORT on loopback (gwpc --com1 listen:PORT),\n"
    "                    trying again every second while nobody listens\n"
    "  --tty DEVICE      a serial device or the terminal side of a pty (gwpc --com1 pty)\n"
    "  --type 0|1        the UPS's command interface (default 0)\n"
    "A new connection finds the UPS's command line afresh (no half-typed line, no open access\n"
    "code, type 1's echo off); standard error says when one is made and when it ends.\n"
    "Lines on standard input change the UPS: mains on|off, runtime MINUTES, load PERCENT,\n"
    "temperature CELSIUS (-99 to 999; below zero the frame carries \"-005\"), quit;\n"
    "status prints its state on standard output: mains, output (off after an OFF command,\n"
    "or when it goes off), runtime, load, temperature, alarm word and the line.\n";

struct options {
    int type = 0;
    std::string kind;  // pty, listen, connect, tty
    std::string where;
};

bool parse(int argc, char** argv, options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--type") {
            if (!value(v)) return false;
            if (v != "0" && v != "1") {
                error = "--type is 0 or 1, not " + v;
                return false;
            }
            o.type = v[0] - '0';
            continue;
        }
        if (a != "--pty" && a != "--listen" && a != "--connect" && a != "--tty") {
            error = "unknown option " + a;
            return false;
        }
        if (!o.kind.empty()) {
            error = "one line only: --" + o.kind + " and " + a;
            return false;
        }
        o.kind = a.substr(2);
        if (a != "--pty" && !value(o.where)) return false;
    }
    if (o.kind.empty()) {
        error = "no line given";
        return false;
    }
    return true;
}

std::unique_ptr<devices::line_backend> open_line(machine& m, const options& o, std::string& error) {
    if (o.kind == "pty") {
        auto line = std::make_unique<devices::pty_line>(m);
        if (!line->open(error)) return nullptr;
        return line;
    }
    if (o.kind == "tty") {
        auto line = std::make_unique<devices::tty_line>(m, o.where);
        if (!line->open(error)) return nullptr;
        return line;
    }
    bool listen = o.kind == "listen";
    std::string spec = o.where, host;
    if (!listen && spec.find(':') == std::string::npos) spec = "127.0.0.1:" + spec;
    uint16_t port = 0;
    if (!devices::parse_host_port(spec, !listen, host, port)) {
        error = listen ? "expected --listen PORT" : "expected --connect [HOST:]PORT";
        return nullptr;
    }
    auto line = std::make_unique<devices::tcp_line>(m, host, port, listen);
    if (!line->open(error)) return nullptr;
    return line;
}

// Who is at the other end of the line now.
std::string line_state(const devices::line_backend& line) {
    auto* tcp = dynamic_cast<const devices::tcp_line*>(&line);
    if (!tcp) return line.describe();
    bool listening = line.describe().rfind("listen", 0) == 0;
    if (!tcp->connected()) return listening ? "no client" : "not connected";
    return (listening ? "client " : "connected to ") + tcp->peer();
}

// "mains off, output on (off in 118 s), runtime 44 min, load 45 %, temperature -5 C,
// alarm word 0000, client 127.0.0.1:41234"
std::string status_text(const sim::ups& u, const devices::line_backend& line) {
    const sim::ups_state& st = u.state();
    std::string output = st.output_on() ? "on" : "off";
    int off_in = st.off_seconds_left();
    if (off_in >= 0) output += " (off in " + std::to_string(off_in) + " s)";
    else if (st.restarts_on_mains()) output += " (on again with mains)";
    char alarm[8];
    std::snprintf(alarm, sizeof alarm, "%04X", unsigned(st.alarm_word()));
    return std::string("mains ") + (st.mains() ? "on" : "off") + ", output " + output + ", runtime " +
           std::to_string(st.runtime()) + " min, load " + std::to_string(st.load()) + " %, temperature " +
           std::to_string(st.temperature()) + " C, alarm word " + alarm + ", " + line_state(line);
}

// One line typed on standard input; false for one that makes no sense.
bool command(const std::string& line, sim::ups& u, const devices::line_backend& far) {
    std::istringstream in(line);
    std::string verb, arg, rest;
    in >> verb >> arg >> rest;
    if (verb.empty()) return true;
    if (verb == "quit" && arg.empty()) {
        stop_requested = 1;
        return true;
    }
    if (verb == "status" && arg.empty()) {
        std::printf("%s\n", status_text(u, far).c_str());
        std::fflush(stdout);
        return true;
    }
    if (!rest.empty()) return false;
    if (verb == "mains" && (arg == "on" || arg == "off")) {
        u.state().set_mains(arg == "on");
        return true;
    }
    char* end = nullptr;
    long n = std::strtol(arg.c_str(), &end, 10);
    // Only a temperature goes below zero; the frame carries it as "-005".
    long lowest = verb == "temperature" ? -99 : 0;
    if (arg.empty() || *end || n < lowest || n > 999) return false;
    if (verb == "runtime") u.state().set_runtime(int(n));
    else if (verb == "load") u.state().set_load(int(n));
    else if (verb == "temperature") u.state().set_temperature(int(n));
    else return false;
    return true;
}

// Standard input, read line by line as it comes; at its end it is no longer watched.
struct console {
    sim::ups& u;
    const devices::line_backend& far;
    std::string pending;
    bool open = true;
    void service() {
        if (!open) return;
        char buf[256];
        ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            open = false;
            return;
        }
        if (n < 0) return;
        pending.append(buf, size_t(n));
        for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            if (!command(line, u, far)) std::fprintf(stderr, "gwups: not understood: %s\n", line.c_str());
        }
        if (pending.size() > 256) pending.clear();  // no line is that long
    }
};

}  // namespace

int main(int argc, char** argv) {
    options o;
    std::string error;
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (!parse(argc, argv, o, error)) {
        std::fprintf(stderr, "gwups: %s\n%s", error.c_str(), usage);
        return 2;
    }

    machine m{cpu_model::i386, time_mode::real_time};
    m.out(0x21, 0xFF);  // no BIOS here: the timer's IRQ goes nowhere,
    m.timer.halt();     // and its ticks would only wake the host 18 times a second
    std::unique_ptr<devices::line_backend> line = open_line(m, o, error);
    if (!line) {
        std::fprintf(stderr, "gwups: %s\n", error.c_str());
        return 1;
    }
    sim::ups u(m, "UPS", std::time(nullptr), o.type);
    devices::crossed_cable cable(u, *line);
    if (auto* tcp = dynamic_cast<devices::tcp_line*>(line.get())) {
        bool listening = o.kind == "listen";
        tcp->on_connection = [&u, listening](bool up, const std::string& peer, size_t dropped) {
            // Whoever comes next finds the command line as a new one.
            if (up) u.start_afresh();
            std::string what = listening ? "client " + peer + (up ? " connected" : " gone")
                                         : (up ? "connected to " : "connection to ") + peer + (up ? "" : " closed");
            if (dropped) what += "; " + std::to_string(dropped) + " bytes it sent were dropped";
            std::fprintf(stderr, "gwups: %s\n", what.c_str());
        };
    }

    auto* pty = dynamic_cast<devices::pty_line*>(line.get());
    if (pty) std::printf("%s\n", pty->path().c_str());
    else std::printf("UPS type %d on %s\n", o.type, line->describe().c_str());
    std::fflush(stdout);

    struct sigaction sa{};
    sa.sa_handler = on_signal;  // no SA_RESTART: a signal ends the wait at once
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    console in{u, *line};
    host_source keys;
    // Standard input wakes the UPS while it is open; at its end (</dev/null) it is
    // no longer watched, or a wait would always find it readable.
    keys.more_fds = [&in](std::vector<int>& fds) {
        if (in.open) fds.push_back(STDIN_FILENO);
    };
    keys.service = [&in] {
        if (in.open) in.service();
    };
    keys.when_readable = true;  // served when a line comes, not at every wake-up
    m.add_host_source(std::move(keys));

    try {
        while (!stop_requested) m.relax();
    } catch (const machine_stopped& s) {
        std::fprintf(stderr, "gwups: %s\n", s.diagnostic.c_str());
        return 1;
    }
    return 0;
}
