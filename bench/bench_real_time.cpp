// Real time under load: does the PC keep to the host's clock when every core of the
// host is busy? A real gwpc (real time, headless) runs gwlog with COM1 on a
// pseudo-terminal, and gwups (the simulated UPS on a pseudo-terminal of its own)
// answers; the benchmark sits between the two, passing every byte on and noting
// when each of gwpc's arrives on the host. Meanwhile stress-ng keeps every core
// busy. Afterwards, from those host times and the machine times in gwpc's trace:
//   - each poll's first byte against its slot: the polls come 182 ticks apart (the
//     10-second period), so the k-th should come k periods after the first;
//   - the bytes of a command against 1200 baud: 8.33 ms from one to the next;
//   - how far machine time fell behind the host clock: for every byte, its host
//     time less its machine time, against the least of those.
// Each as the 99th percentile and the worst, from two sets of host times over TCP:
// the kernel's stamp on each segment as it reached the benchmark's socket (on
// loopback, within gwpc's own send, so the benchmark's delays do not count), and
// the benchmark's reads. A pseudo-terminal has only the reads, and its kernel
// worker's delivery besides: those figures are an upper bound.
//
// Usage: bench_real_time [SECONDS [LOAD [LINE [fifo]]]]: SECONDS of polls to
// measure (default 300); LOAD is "stress" (default: stress-ng on every core,
// tools/deps --bench) or "none"; LINE is gwpc's COM1, "pty" (default) or "tcp": a
// loopback connection to the benchmark, which spares the host's pseudo-terminal
// delivery (a kernel worker thread, as busy as everyone else under load) and is
// stamped by the kernel. "fifo" starts gwpc under a real-time policy (chrt --fifo
// 10, which needs the privilege; skipped without it), to tell the host's fair
// scheduler from the PC. gwpc and gwups are those of the same build (../gwpc,
// ../gwups). Exits with 1 when a bound does not hold (20 ms for the polls and the
// lag, 1 ms for the bytes; over TCP by the kernel's stamps) or the PC cannot be run.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "bench/bench_pc.h"
#include "pc/machine/host_latency.h"

namespace {

using bench::host_clock;
using bench::ms_since;

constexpr double char_ms = 10 * 1000.0 / 1200;            // start, 8 data, stop at 1200 baud
constexpr double period_ms = 182 * 65536 * 1000.0 / 1193182;  // gwlog's 10-second poll period
constexpr double poll_bound_ms = 20, lag_bound_ms = 20, byte_bound_ms = 1;

struct child {
    pid_t pid = -1;
    int out = -1;  // what it writes (stdout for gwups, stderr for gwpc)
};

child start(const std::vector<std::string>& args, bool stderr_out, const std::string& log) {
    int fds[2];
    child c;
    if (::pipe(fds) != 0) return c;
    c.pid = ::fork();
    if (c.pid == 0) {
        ::close(fds[0]);
        int none = ::open("/dev/null", O_RDWR);
        ::dup2(none, 0);
        int other = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(stderr_out ? none : fds[1], 1);
        ::dup2(stderr_out ? fds[1] : other, 2);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        std::_Exit(127);
    }
    ::close(fds[1]);
    c.out = fds[0];
    return c;
}

// Reads `c`'s output until a line holds `marker`; what follows the marker on that line.
bool read_marker(child& c, const std::string& marker, std::string& value, int limit_ms) {
    std::string text;
    auto t0 = host_clock::now();
    while (ms_since(t0) < limit_ms) {
        size_t at = text.find(marker);
        if (at != std::string::npos) {
            size_t end = text.find('\n', at);
            if (end != std::string::npos) {
                value = text.substr(at + marker.size(), end - at - marker.size());
                return true;
            }
        }
        pollfd p{c.out, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[1024];
        ssize_t n = ::read(c.out, buf, sizeof buf);
        if (n <= 0) return false;
        text.append(buf, size_t(n));
    }
    return false;
}

int open_raw(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    return fd;
}

// A loopback listener on a port of the host's choosing; -1 when there is none.
int listen_loopback(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

// The connection gwpc makes to `listener`, within `limit_ms`.
int accept_within(int listener, int limit_ms) {
    pollfd p{listener, POLLIN, 0};
    if (::poll(&p, 1, limit_ms) <= 0) return -1;
    int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    int one = 1;
    if (fd >= 0) {
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Each segment is stamped as it reaches the socket, on loopback within
        // gwpc's own send: when the byte left the PC, whenever the benchmark reads it.
        ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof one);
    }
    return fd;
}

void write_all(int fd, const char* data, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w > 0) {
            data += w;
            n -= size_t(w);
        } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 10);
        }
    }
}

struct figure {
    double p99 = 0, worst = 0;
    size_t count = 0;
};

figure summarise(std::vector<double> v) {
    figure f;
    f.count = v.size();
    if (v.empty()) return f;
    std::sort(v.begin(), v.end());
    f.worst = v.back();
    f.p99 = v[std::min(v.size() - 1, size_t(std::ceil(0.99 * double(v.size()))) - 1)];
    return f;
}

// The bursts gwpc sent, as its trace has them: machine time of the first byte and
// the bytes.
struct burst {
    double start_ms = 0;
    std::string bytes;
};

std::vector<burst> sent_bursts(const std::string& trace) {
    std::vector<burst> out;
    std::ifstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        size_t sp = line.find(' ');
        if (sp == std::string::npos || line.compare(sp + 1, 7, "COM1> \"") != 0 || line.back() != '"') continue;
        burst b;
        b.start_ms = std::stod(line.substr(0, sp)) * 1000;
        b.bytes = pc::c_unescape(std::string_view(line).substr(sp + 8, line.size() - sp - 9));
        out.push_back(b);
    }
    return out;
}

// One byte from the socket `fd` with the time the kernel stamped its segment, in
// host_clock milliseconds since `t0` (-1 when it carried no stamp); what recv gives.
// gwpc sends each byte alone, so each has a stamp of its own (two that waited
// unread in the socket may have been merged, and then share the later one).
ssize_t read_stamped(int fd, char& byte, host_clock::time_point t0, double& stamp_ms) {
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    iovec io{&byte, 1};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n = ::recvmsg(fd, &msg, 0);
    stamp_ms = -1;
    if (n <= 0) return n;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
        // The stamp is on the real-time clock: its age now, on the host clock.
        timespec stamp, now;
        std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
        ::clock_gettime(CLOCK_REALTIME, &now);
        double at = ms_since(t0);
        stamp_ms = at - (double(now.tv_sec - stamp.tv_sec) * 1e3 + double(now.tv_nsec - stamp.tv_nsec) / 1e6);
    }
    return n;
}

// The three measures over the bytes gwpc sent, from one set of host times.
struct measures {
    figure slot, pace, lag;
    bool holds() const { return slot.worst <= poll_bound_ms && pace.worst <= byte_bound_ms && lag.worst <= lag_bound_ms; }
};

// `host_ms`: when each byte came; `machine_end`: its machine time; `burst_of`: the
// command it belongs to. Only the bytes after `from_ms` count.
bool measure(const std::vector<double>& host_ms, const std::vector<double>& machine_end,
             const std::vector<size_t>& burst_of, double from_ms, measures& out) {
    std::vector<double> lag, pace, slot;
    double least = 1e18;
    for (size_t j = 0; j < host_ms.size(); ++j) least = std::min(least, host_ms[j] - machine_end[j]);
    std::vector<double> firsts;
    for (size_t j = 0; j < host_ms.size(); ++j) {
        if (host_ms[j] < from_ms) continue;
        lag.push_back(host_ms[j] - machine_end[j] - least);
        if (j > 0 && burst_of[j] == burst_of[j - 1]) pace.push_back(std::fabs(host_ms[j] - host_ms[j - 1] - char_ms));
        // A poll: the first byte of a burst after a second of quiet.
        if (j == 0 || host_ms[j] - host_ms[j - 1] > 1000) firsts.push_back(host_ms[j]);
    }
    if (firsts.size() < 3) {
        std::fprintf(stderr, "bench_real_time: only %zu polls seen\n", firsts.size());
        return false;
    }
    double ref = 1e18;
    for (size_t k = 0; k < firsts.size(); ++k) {
        double n = std::round((firsts[k] - firsts[0]) / period_ms);
        ref = std::min(ref, firsts[k] - n * period_ms);
    }
    for (size_t k = 0; k < firsts.size(); ++k) {
        double n = std::round((firsts[k] - firsts[0]) / period_ms);
        slot.push_back(firsts[k] - n * period_ms - ref);
    }
    out = {summarise(slot), summarise(pace), summarise(lag)};
    return true;
}

void print(const std::string& under, const std::string& stamped, int seconds, const measures& m) {
    std::printf("real time, %s, %d s, %s: %zu polls' first bytes against their 10-second slots: 99th percentile "
                "%.2f ms, worst %.2f ms\n",
                under.c_str(), seconds, stamped.c_str(), m.slot.count, m.slot.p99, m.slot.worst);
    std::printf("real time, %s, %s: %zu bytes of commands against 1200 baud (8.33 ms apart): 99th percentile "
                "%.3f ms, worst %.3f ms off\n",
                under.c_str(), stamped.c_str(), m.pace.count, m.pace.p99, m.pace.worst);
    std::printf("real time, %s, %s: machine time behind the host clock over %zu bytes: 99th percentile %.2f ms, "
                "worst %.2f ms\n",
                under.c_str(), stamped.c_str(), m.lag.count, m.lag.p99, m.lag.worst);
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::atoi(argv[1]) : 300;
    std::string load = argc > 2 ? argv[2] : "stress";
    std::string line = argc > 3 ? argv[3] : "pty";
    std::string policy = argc > 4 ? argv[4] : "";
    bool fifo = policy == "fifo";
    std::string self = argv[0];
    std::string dir = self.find('/') == std::string::npos ? "." : self.substr(0, self.rfind('/'));
    std::string gwpc = dir + "/../gwpc", gwups = dir + "/../gwups";
    if (seconds < 30 || (load != "stress" && load != "none") || (line != "pty" && line != "tcp") ||
        !(policy.empty() || fifo) || argc > 5) {
        std::fprintf(stderr, "usage: bench_real_time [SECONDS (30 or more) [stress|none [pty|tcp [fifo]]]]\n");
        return 2;
    }
    if (load == "stress" && ::system("command -v stress-ng >/dev/null 2>&1") != 0) {
        std::printf("real time under load: skipped, no stress-ng (tools/deps --bench installs it)\n");
        return 0;
    }
    std::string chrt = bench::find_on_path("chrt");
    if (fifo && (chrt.empty() || ::system((chrt + " --fifo 10 true >/dev/null 2>&1").c_str()) != 0)) {
        std::printf("real time under load: skipped, this user may not give gwpc a real-time policy (chrt --fifo)\n");
        return 0;
    }
    char tmpl[] = "/tmp/gwpc_real_time_XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    std::string scratch = tmpl, drive = scratch + "/c", trace = scratch + "/trace.txt";
    ::mkdir(drive.c_str(), 0755);
    bench::write_default_cnf(drive);
    std::ofstream(scratch + "/gwlog.gws") << "wait-prompt\ntype \"gwlog\\r\"\nwait-prompt 30s\nwait 10000h\n";
    ::signal(SIGPIPE, SIG_IGN);

    int status = 1;
    child ups = start({gwups, "--pty"}, false, scratch + "/gwups.log");
    std::string ups_path, pc_path;
    child pc;
    pid_t stress = -1;
    int ups_fd = -1, pc_fd = -1;
    std::vector<double> host_ms;    // each byte gwpc sent, when the benchmark read it
    std::vector<double> kernel_ms;  // over TCP: when it reached the benchmark's socket
    auto t0 = host_clock::now();
    [&] {
        if (!read_marker(ups, "", ups_path, 5000) || (ups_fd = open_raw(ups_path)) < 0) {
            std::fprintf(stderr, "bench_real_time: gwups did not start\n");
            return;
        }
        if (load == "stress") {
            stress = ::fork();
            if (stress == 0) {
                int none = ::open("/dev/null", O_RDWR);
                ::dup2(none, 1);
                ::dup2(none, 2);
                std::string timeout = std::to_string(seconds + 120) + "s";
                ::execlp("stress-ng", "stress-ng", "--cpu", "0", "--timeout", timeout.c_str(),
                         static_cast<char*>(nullptr));
                std::_Exit(127);
            }
            bench::pause_ms(2000);  // every core busy before the PC starts
        }
        int port = 0, listener = line == "tcp" ? listen_loopback(port) : -1;
        if (line == "tcp" && listener < 0) {
            std::fprintf(stderr, "bench_real_time: no loopback port to listen on\n");
            return;
        }
        std::string com1 = line == "tcp" ? "tcp:127.0.0.1:" + std::to_string(port) : "pty";
        std::vector<std::string> args;
        if (fifo) args = {chrt, "--fifo", "10"};
        for (const std::string& a : {gwpc, std::string("--time"), std::string("real"), std::string("--frontend"),
                                     std::string("headless"), std::string("--com1"), com1, std::string("--drive"), drive,
                                     std::string("--date"), std::string("2026-12-24T00:00:00"), std::string("--trace"),
                                     trace, std::string("--script"), scratch + "/gwlog.gws"})
            args.push_back(a);
        pc = start(args, true, scratch + "/unused.log");
        if (line == "tcp") {
            pc_fd = accept_within(listener, 10000);
            ::close(listener);
        } else if (read_marker(pc, "COM1 is the pseudo-terminal ", pc_path, 10000)) {
            pc_fd = open_raw(pc_path);
        }
        if (pc_fd < 0) {
            std::fprintf(stderr, "bench_real_time: gwpc did not start\n");
            return;
        }
        // The relay stands for the wire, which has no delays of its own: it asks the
        // host for the same prompt wake-ups as gwpc and gwups (once stress-ng has
        // been started, which would inherit them).
        pc::ask_for_prompt_wake_ups();
        // gwlog starts (its UPS test, the clock), then polls: every byte is passed on,
        // gwpc's with the time it came. gwpc's stderr is drained meanwhile.
        t0 = host_clock::now();
        double until_ms = 30000.0 + seconds * 1000.0;
        while (ms_since(t0) < until_ms) {
            pollfd p[3] = {{pc_fd, POLLIN, 0}, {ups_fd, POLLIN, 0}, {pc.out, POLLIN, 0}};
            if (::poll(p, 3, 100) <= 0) continue;
            char buf[512];
            if (p[0].revents && line == "tcp") {
                double at = ms_since(t0), stamp;
                char byte;
                while (read_stamped(pc_fd, byte, t0, stamp) > 0) {
                    host_ms.push_back(at);
                    kernel_ms.push_back(stamp < 0 ? at : stamp);
                    write_all(ups_fd, &byte, 1);
                }
            } else if (p[0].revents) {
                double at = ms_since(t0);
                ssize_t n = ::read(pc_fd, buf, sizeof buf);
                if (n > 0) {
                    for (ssize_t i = 0; i < n; ++i) host_ms.push_back(at);
                    write_all(ups_fd, buf, size_t(n));
                }
            }
            if (p[1].revents) {
                ssize_t n = ::read(ups_fd, buf, sizeof buf);
                if (n > 0) write_all(pc_fd, buf, size_t(n));
            }
            if (p[2].revents && ::read(pc.out, buf, sizeof buf) <= 0) p[2].fd = -1;
            int ended;
            if (::waitpid(pc.pid, &ended, WNOHANG) == pc.pid) {
                pc.pid = -1;
                std::fprintf(stderr, "bench_real_time: gwpc ended early\n");
                return;
            }
        }
        status = 0;
    }();
    bench::end_child(pc.pid);
    bench::end_child(ups.pid);
    if (stress > 0) {
        ::kill(stress, SIGTERM);
        ::waitpid(stress, nullptr, 0);
    }
    if (status != 0) return 1;

    // Machine time of each byte's end (when the UART let it go) beside its host time.
    std::vector<burst> bursts = sent_bursts(trace);
    std::vector<double> machine_end;
    std::vector<size_t> burst_of;
    for (size_t b = 0; b < bursts.size(); ++b)
        for (size_t i = 0; i < bursts[b].bytes.size(); ++i) {
            machine_end.push_back(bursts[b].start_ms + double(i + 1) * char_ms);
            burst_of.push_back(b);
        }
    // The trace's last burst may not have been written when gwpc was ended.
    if (machine_end.size() < host_ms.size() && host_ms.size() - machine_end.size() < 200)
        host_ms.resize(machine_end.size());
    if (machine_end.size() != host_ms.size()) {
        std::fprintf(stderr, "bench_real_time: %zu bytes in the trace, %zu seen on the line\n", machine_end.size(),
                     host_ms.size());
        return 1;
    }
    if (!kernel_ms.empty()) kernel_ms.resize(host_ms.size());
    // Only the polls after gwlog's start (the last 'seconds' of the run) are measured.
    double from_ms = 30000.0;
    measures read_stamped_m, kernel_stamped_m;
    if (!measure(host_ms, machine_end, burst_of, from_ms, read_stamped_m)) return 1;
    bool kernel = !kernel_ms.empty();
    if (kernel && !measure(kernel_ms, machine_end, burst_of, from_ms, kernel_stamped_m)) return 1;
    std::string under = std::string(load == "stress" ? "every core busy (stress-ng)" : "a quiet host") +
                        (line == "tcp" ? ", COM1 on loopback TCP" : ", COM1 on a pseudo-terminal") +
                        (fifo ? ", gwpc under SCHED_FIFO" : "");
    if (kernel) print(under, "stamped by the kernel", seconds, kernel_stamped_m);
    print(under, "stamped as read", seconds, read_stamped_m);
    std::system(("rm -rf '" + scratch + "'").c_str());
    // Over TCP the kernel's stamps are the PC's own timing; over a pseudo-terminal
    // only the reads are there, which carry the benchmark's delays too.
    bool holds = kernel ? kernel_stamped_m.holds() : read_stamped_m.holds();
    if (!holds) std::printf("real time, %s: a bound does not hold (20 ms, 1 ms, 20 ms)\n", under.c_str());
    return holds ? 0 : 1;
}
