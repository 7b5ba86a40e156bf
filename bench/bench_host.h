#pragma once
// What the latency benchmarks share on the host side: a clock in milliseconds, a
// child ended politely, the control socket of a starting gwpc, medians.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bench {

using host_clock = std::chrono::steady_clock;

inline double ms_since(host_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(host_clock::now() - t0).count();
}

inline void pause_ms(int ms) { ::usleep(useconds_t(ms) * 1000); }

// Ends a child: asked first, killed when it does not go within two seconds.
// `meanwhile` runs while it is waited for (a terminal nobody reads must not hold
// gwpc up as it ends).
inline void end_child(pid_t& pid, const std::function<void()>& meanwhile = {}) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    auto t0 = host_clock::now();
    int status;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (ms_since(t0) > 2000) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        if (meanwhile) meanwhile();
        pause_ms(10);
    }
    pid = -1;
}

// Connects to gwpc's control socket at `path` once it listens, within `limit_ms`;
// -1 when it does not, or when `gwpc` (the child's pid) ended first (then it is -1 too).
inline int connect_control(const std::string& path, int limit_ms, pid_t& gwpc) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    auto t0 = host_clock::now();
    while (ms_since(t0) < limit_ms) {
        int status;
        if (::waitpid(gwpc, &status, WNOHANG) == gwpc) {  // it ended before it listened
            gwpc = -1;
            return -1;
        }
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
        if (fd >= 0) ::close(fd);
        pause_ms(20);
    }
    return -1;
}

struct figures {
    double median = 0, worst = 0;
};

inline figures summarise(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.back()};
}

}  // namespace bench
