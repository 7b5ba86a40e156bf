// An idle PC as the host sees it: a real gwpc in each frontend (headless, the
// terminal on a pseudo-terminal, the window on an X server of its own), left at the
// DOS prompt, with gwlog resident, in gridward's real-time monitor, and with its
// listeners open (--control, --nut, --vnc with nobody connected). After it has
// settled, its CPU time is read from /proc (every thread's schedstat: nanoseconds
// on a CPU) and its wake-ups (voluntary context switches) over a stretch of host
// time: the share of a core an idle PC takes, and how often it wakes the host.
// Measure on a quiet host: a busy one gives lower figures.
//
// Usage: bench_idle [SECONDS [GWPC [WORD]]]: SECONDS (default 120) is each
// measurement's length; GWPC defaults to the gwpc of the same build (../gwpc); with
// WORD only the cases whose description holds it run ("window"). Last, gwups (of the
// same build) waiting on a pseudo-terminal for its line. The window's
// cases need Xvfb (tools/deps --bench) and are skipped without it.
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "bench/bench_pc.h"

namespace {

using bench::host_clock;
using bench::ms_since;

// What a process has used so far, all its threads together.
struct usage {
    uint64_t cpu_ns = 0;
    uint64_t wake_ups = 0;
};

usage usage_of(pid_t pid) {
    usage u;
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = ::opendir(tasks.c_str());
    if (!d) return u;
    while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::string dir = tasks + "/" + e->d_name;
        std::ifstream sched(dir + "/schedstat");
        uint64_t on_cpu = 0;
        if (sched >> on_cpu) u.cpu_ns += on_cpu;
        std::ifstream status(dir + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) u.wake_ups += std::stoull(line.substr(24));
    }
    ::closedir(d);
    return u;
}

// A TCP port on loopback that nobody listens on now.
std::string free_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return "0";
    ::close(fd);
    return std::to_string(ntohs(a.sin_port));
}

// What gwpc's --help offers (a build may lack the VNC server).
std::string help_of(const std::string& gwpc) {
    std::string text;
    if (FILE* p = ::popen(("'" + gwpc + "' --help 2>&1").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
        ::pclose(p);
    }
    return text;
}

enum class face { headless, terminal, window };

struct idle_case {
    const char* what;
    face where;
    const char* script;  // scenario lines that bring the PC to its idle state
    std::vector<std::string> extra;  // more options
    int settle_s;        // host seconds from start until it is idle
    bool needs_cnf = false;
};

const char* const at_prompt = "wait-prompt\nwait 10000h\n";
const char* const with_gwlog = "wait-prompt\ntype \"gwlog\\r\"\nwait-prompt 30s\nwait 10000h\n";
const char* const in_monitor =
    "wait-prompt\ntype \"gridward\\r\"\nwait-screen \"Analyse GW_DAT.TXT\" 30s\nwait 6s\nkey Right Enter\n"
    "wait-screen \"UPS Real Time Monitor\" 30s\nwait 10000h\n";

// Ends a child and reaps it; a terminal's output is drained meanwhile.
void stop(pid_t& pid, int pty) {
    bench::end_child(pid, [pty] {
        char buf[4096];
        if (pty >= 0)
            while (::read(pty, buf, sizeof buf) > 0) {
            }
    });
}

// Sleeps `ms` of host time while draining the terminal (a full one would hold the PC up).
void wait_draining(int pty, int ms) {
    auto t0 = host_clock::now();
    for (;;) {
        int left = ms - int(ms_since(t0));
        if (left <= 0) return;
        if (pty < 0) {
            bench::pause_ms(left);
            return;
        }
        pollfd p{pty, POLLIN, 0};
        if (::poll(&p, 1, left) > 0) {
            char buf[4096];
            if (::read(pty, buf, sizeof buf) <= 0) bench::pause_ms(left);  // gone: just wait
        }
    }
}

void measure_for(pid_t pid, int pty, int seconds, const char* what) {
    usage before = usage_of(pid);
    auto t0 = host_clock::now();
    wait_draining(pty, seconds * 1000);
    usage after = usage_of(pid);
    double host_s = ms_since(t0) / 1000;
    double cpu_s = double(after.cpu_ns - before.cpu_ns) / 1e9;
    std::printf("idle, %s: %.4f s of CPU in %.0f s (%.3f %% of a core), %.1f wake-ups a second\n", what, cpu_s, host_s,
                100 * cpu_s / host_s, double(after.wake_ups - before.wake_ups) / host_s);
    std::fflush(stdout);
}

struct xvfb {
    pid_t pid = -1;
    std::string display;
    ~xvfb() { bench::end_child(pid); }
};

// Runs one case; false when the PC could not be started or ended early.
bool measure(const std::string& gwpc, const std::string& scratch, const idle_case& c, int seconds,
             const std::string& display) {
    std::string drive = scratch + "/c", script = scratch + "/idle.gws";
    std::system(("rm -rf '" + drive + "' && mkdir -p '" + drive + "'").c_str());
    if (c.needs_cnf) bench::write_default_cnf(drive);
    std::ofstream(script) << c.script;
    std::vector<std::string> args{gwpc, "--time", "real", "--drive", drive, "--date", "2026-12-24T00:00:00",
                                  "--script", script, "--frontend"};
    args.push_back(c.where == face::headless ? "headless" : c.where == face::terminal ? "terminal" : "window");
    for (auto a : c.extra) {
        if (a.find("@") != std::string::npos) a.replace(a.find("@"), 1, scratch);
        if (a.find("PORT") != std::string::npos) a.replace(a.find("PORT"), 4, free_port());
        args.push_back(a);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string log = scratch + "/gwpc.log";

    int pty = -1;
    pid_t pid;
    if (c.where == face::terminal) {
        winsize size{30, 100, 0, 0};
        pid = ::forkpty(&pty, nullptr, nullptr, &size);
    } else {
        pid = ::fork();
    }
    if (pid < 0) return false;
    if (pid == 0) {
        if (c.where != face::terminal) {
            int none = ::open("/dev/null", O_RDWR);
            if (none >= 0) ::dup2(none, 0), ::dup2(none, 1);
        }
        int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) ::dup2(err, 2);
        ::setenv("TERM", "xterm-256color", 1);
        if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
        ::unsetenv("SDL_VIDEODRIVER");
        ::execv(gwpc.c_str(), argv.data());
        std::_Exit(127);
    }
    if (pty >= 0) ::fcntl(pty, F_SETFL, O_NONBLOCK);
    wait_draining(pty, c.settle_s * 1000);
    int status;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
        std::fprintf(stderr, "bench_idle: %s: gwpc ended early, saying:\n", c.what);
        std::system(("cat '" + log + "' >&2").c_str());
        return false;
    }
    measure_for(pid, pty, seconds, c.what);
    bool alive = ::waitpid(pid, &status, WNOHANG) == 0;
    stop(pid, pty);
    if (pty >= 0) ::close(pty);
    if (!alive) std::fprintf(stderr, "bench_idle: %s: gwpc ended while measured (see %s)\n", c.what, log.c_str());
    return alive;
}

// gwups --tty on a pseudo-terminal nobody writes to: the simulated UPS waiting for
// its line, as it waits for a gwpc that has not started yet.
bool measure_gwups(const std::string& gwups, const std::string& scratch, int seconds) {
    int master = -1, slave = -1;
    char name[256];
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) return false;
    ::close(slave);
    std::string log = scratch + "/gwups.log";
    pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        int none = ::open("/dev/null", O_RDWR);
        int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (none >= 0) ::dup2(none, 1);
        if (err >= 0) ::dup2(err, 2);
        int in[2];  // standard input stays open, as a terminal's would: gwups ends at its end
        if (::pipe(in) == 0) ::dup2(in[0], 0);
        ::execl(gwups.c_str(), gwups.c_str(), "--tty", name, static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    wait_draining(master, 3000);
    int status;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
        std::fprintf(stderr, "bench_idle: gwups ended early, saying:\n");
        std::system(("cat '" + log + "' >&2").c_str());
        ::close(master);
        return false;
    }
    measure_for(pid, master, seconds, "gwups --tty on a pseudo-terminal, nobody calling");
    stop(pid, master);
    ::close(master);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::atoi(argv[1]) : 120;
    std::string self = argv[0];
    std::string dir = self.find('/') == std::string::npos ? "." : self.substr(0, self.rfind('/'));
    std::string gwpc = argc > 2 ? argv[2] : dir + "/../gwpc";
    std::string only = argc > 3 ? argv[3] : "";
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: bench_idle [SECONDS [GWPC [WORD]]]\n");
        return 2;
    }
    char tmpl[] = "/tmp/gwpc_idle_XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    std::string scratch = tmpl;
    ::signal(SIGPIPE, SIG_IGN);

    const idle_case cases[] = {
        {"headless at the prompt", face::headless, at_prompt, {}, 5},
        {"headless, gwlog resident", face::headless, with_gwlog, {}, 15, true},
        {"headless at the prompt, --control", face::headless, at_prompt, {"--control", "@/control"}, 5},
        {"headless at the prompt, --nut and --vnc, nobody connected", face::headless, at_prompt,
         {"--nut", "127.0.0.1:PORT", "--vnc", "127.0.0.1:PORT"}, 5},
        {"terminal at the prompt", face::terminal, at_prompt, {}, 5},
        {"terminal, gwlog resident", face::terminal, with_gwlog, {}, 15, true},
        {"window at the prompt", face::window, at_prompt, {}, 8},
        {"window, gwlog resident", face::window, with_gwlog, {}, 18, true},
        {"window in gridward's real-time monitor", face::window, in_monitor, {}, 30},
    };
    std::string xvfb_path = bench::find_on_path("Xvfb");
    xvfb x;
    int number = xvfb_path.empty() ? -1 : bench::start_xvfb(xvfb_path, scratch + "/xvfb.log", x.pid);
    bool window = number >= 0;
    if (window) x.display = ":" + std::to_string(number);
    if (!xvfb_path.empty() && !window) std::fprintf(stderr, "bench_idle: Xvfb did not start\n");
    bool vnc = help_of(gwpc).find("--vnc") != std::string::npos;
    int failures = 0;
    for (const idle_case& c : cases) {
        if (std::string(c.what).find(only) == std::string::npos) continue;
        bool wants_vnc = false;
        for (const std::string& a : c.extra) wants_vnc = wants_vnc || a == "--vnc";
        if (wants_vnc && !vnc) {
            std::printf("idle, %s: skipped, gwpc is built without the VNC server\n", c.what);
            continue;
        }
        if (c.where == face::window && !window) {
            std::printf("idle, %s: skipped, no Xvfb (tools/deps --bench installs it)\n", c.what);
            continue;
        }
        if (!measure(gwpc, scratch, c, seconds, c.where == face::window ? x.display : std::string())) ++failures;
    }
    if (std::string("gwups --tty").find(only) != std::string::npos && !measure_gwups(dir + "/../gwups", scratch, seconds))
        ++failures;
    bench::end_child(x.pid);
    std::system(("rm -rf '" + scratch + "'").c_str());
    return failures ? 1 : 0;
}
