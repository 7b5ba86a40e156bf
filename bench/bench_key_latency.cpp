// Key to output: how long a key takes from the host to the terminal. A real gwpc
// (real time, terminal frontend on a pseudo-terminal, `--control SOCKET`) is started
// and left at the DOS prompt; then keys are sent, one at a time, either as a `type`
// line on the control socket or as a byte on the terminal, and the time until the
// echoed character appears in the terminal's output is taken in host milliseconds.
// The keys are letters, typed at the prompt (which only echoes them), and each is
// sent only after the one before it is on screen: 100 ms later (a typist) or 5 ms
// later (a held key), each way in. The figures are the median and the worst of 50 keys.
//
// Usage: bench_key_latency [GWPC]; GWPC defaults to the gwpc of the same build (../gwpc).
// Every wait is bounded: a PC that does not answer ends the benchmark with status 1.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_host.h"

namespace {

using bench::figures;
using bench::host_clock;
using bench::ms_since;
using bench::summarise;

constexpr int keys_per_round = 50;
constexpr int boot_limit_ms = 20000;
constexpr int key_limit_ms = 2000;

// The terminal's output with escape sequences left out: only the characters drawn.
class drawn_text {
public:
    void take(const char* data, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            unsigned char b = static_cast<unsigned char>(data[i]);
            switch (state_) {
            case plain:
                if (b == 0x1b) state_ = escape;
                else text_ += char(b);
                break;
            case escape: state_ = b == '[' ? control : plain; break;
            case control:
                if (b >= 0x40 && b <= 0x7e) state_ = plain;  // the final byte of a CSI
                break;
            }
        }
    }
    std::string& text() { return text_; }

private:
    enum { plain, escape, control } state_ = plain;
    std::string text_;
};

struct pc_process {
    pid_t pid = -1;
    int pty = -1;
    drawn_text out;

    // Reads the terminal until `wanted` is among the characters drawn, or the limit.
    bool wait_for(const std::string& wanted, int limit_ms) {
        auto t0 = host_clock::now();
        for (;;) {
            if (out.text().find(wanted) != std::string::npos) return true;
            int left = limit_ms - int(ms_since(t0));
            if (left <= 0) return false;
            pollfd p{pty, POLLIN, 0};
            if (::poll(&p, 1, left) <= 0) continue;
            char buf[4096];
            ssize_t n = ::read(pty, buf, sizeof buf);
            if (n <= 0) return false;  // gwpc is gone
            out.take(buf, size_t(n));
        }
    }
    // Reads whatever is waiting without blocking, and forgets what was drawn.
    void drain() {
        char buf[4096];
        for (;;) {
            pollfd p{pty, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0) break;
            ssize_t n = ::read(pty, buf, sizeof buf);
            if (n <= 0) break;
            out.take(buf, size_t(n));
        }
        out.text().clear();
    }
};

bool start_pc(const std::string& gwpc, const std::string& drive, const std::string& socket, pc_process& p) {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    p.pid = ::forkpty(&p.pty, nullptr, nullptr, &ws);
    if (p.pid < 0) return false;
    if (p.pid == 0) {
        ::setenv("TERM", "xterm", 1);
        ::execl(gwpc.c_str(), gwpc.c_str(), "--frontend", "terminal", "--time", "real", "--drive", drive.c_str(),
                "--date", "2026-12-24T00:00:00", "--control", socket.c_str(), static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    return true;
}

void stop_pc(pc_process& p) {
    bench::end_child(p.pid, [&] { p.drain(); });
    if (p.pty >= 0) ::close(p.pty);
}

std::string scratch;  // the run's directory (drive and socket), removed at the end

void remove_scratch() {
    std::string rm = "rm -rf '" + scratch + "'";
    if (std::system(rm.c_str()) != 0) std::fprintf(stderr, "bench_key_latency: cannot remove %s\n", scratch.c_str());
}

int fail(pc_process& p, const char* what) {
    std::fprintf(stderr, "bench_key_latency: %s\n", what);
    stop_pc(p);
    remove_scratch();
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string self = argv[0];
    std::string dir = self.find('/') == std::string::npos ? "." : self.substr(0, self.rfind('/'));
    std::string gwpc = argc > 1 ? argv[1] : dir + "/../gwpc";
    char tmpl[] = "/tmp/gwpc_keys_XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    scratch = tmpl;
    std::string drive = scratch + "/c", socket = scratch + "/control";
    if (::mkdir(drive.c_str(), 0755) != 0) return 1;

    pc_process p;
    if (!start_pc(gwpc, drive, socket, p)) return fail(p, "cannot start gwpc");
    int control = bench::connect_control(socket, boot_limit_ms, p.pid);
    if (control < 0) return fail(p, "gwpc opened no control socket");
    if (!p.wait_for(">", boot_limit_ms)) return fail(p, "no DOS prompt on the terminal");
    ::usleep(200000);  // let the boot's last repaint go by

    // Keys a typist's pace apart (100 ms), by either way in; then keys in a quick run
    // (5 ms after each is seen, as a held key repeats), where a picture may wait for
    // the frame interval after the one before it.
    struct round {
        const char* way;
        bool socket;
        int gap_ms;
    } rounds[] = {{"control socket", true, 100}, {"terminal", false, 100},
                  {"control socket", true, 5}, {"terminal", false, 5}};
    for (const round& r : rounds) {
        std::vector<double> ms;
        for (int i = 0; i < keys_per_round; ++i) {
            char key = char('a' + i % 26);
            p.drain();
            auto t0 = host_clock::now();
            if (r.socket) {
                std::string line = std::string("type \"") + key + "\"\n";
                if (::send(control, line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size()))
                    return fail(p, "the control socket refused a line");
            } else if (::write(p.pty, &key, 1) != 1) {
                return fail(p, "the terminal refused a key");
            }
            if (!p.wait_for(std::string(1, key), key_limit_ms)) return fail(p, "a key never reached the screen");
            ms.push_back(ms_since(t0));
            ::usleep(useconds_t(r.gap_ms) * 1000);
        }
        // Enter ends the line of letters (a bad command) and brings the prompt back.
        p.drain();
        if (::send(control, "type \"\\r\"\n", 10, MSG_NOSIGNAL) != 10) return fail(p, "the control socket refused a line");
        if (!p.wait_for(">", key_limit_ms)) return fail(p, "no prompt after Enter");
        ::usleep(200000);
        figures f = summarise(ms);
        std::printf("key to output (%s to terminal, %d keys at the prompt %d ms apart): median %.2f ms, worst %.2f ms\n",
                    r.way, keys_per_round, r.gap_ms, f.median, f.worst);
    }
    ::close(control);
    stop_pc(p);
    remove_scratch();
    return 0;
}
