#pragma once
// What the latency benchmarks share on the host side: a clock in milliseconds, a
// child ended politely, the control socket of a starting gwpc, medians.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// The program `name` as PATH finds it; empty when it is not there.
inline std::string find_on_path(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t at = 0; at <= dirs.size();) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        std::string file = (end > at ? dirs.substr(at, end - at) : std::string(".")) + "/" + name;
        if (::access(file.c_str(), X_OK) == 0) return file;
        at = end + 1;
    }
    return {};
}

// Starts the X server `xvfb` on a free display (its standard error to `log`):
// the display's number, or -1 when it does not come up within ten seconds. `pid`
// is the server's, for end_child().
inline int start_xvfb(const std::string& xvfb, const std::string& log, pid_t& pid) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::close(fds[0]);
        int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) ::dup2(err, 2);
        std::string fd = std::to_string(fds[1]);
        ::execl(xvfb.c_str(), xvfb.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten",
                "tcp", static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    ::close(fds[1]);
    std::string number;
    auto t0 = host_clock::now();
    while (number.find('\n') == std::string::npos && ms_since(t0) < 10000) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) continue;
        char buf[64];
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, size_t(n));
    }
    ::close(fds[0]);
    return number.find('\n') == std::string::npos ? -1 : std::atoi(number.c_str());
}

struct figures {
    double median = 0, worst = 0;
};

inline figures summarise(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.back()};
}

}  // namespace bench
