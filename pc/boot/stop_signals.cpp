#include "pc/boot/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>

namespace pc {

namespace {

constexpr int stopping[] = {SIGTERM, SIGINT, SIGHUP};

volatile sig_atomic_t caught_signal = 0;
int wake_fd = -1;
struct sigaction before[std::size(stopping)];

void on_stop_signal(int sig) {
    int saved_errno = errno;
    if (!caught_signal) caught_signal = sig;
    if (wake_fd >= 0) (void)!::write(wake_fd, "", 1);
    // The next one has the old effect: a PC that never reaches relax() is still ended.
    for (size_t i = 0; i < std::size(stopping); ++i) sigaction(stopping[i], &before[i], nullptr);
    errno = saved_errno;
}

}  // namespace

bool stop_signals::install(machine& m, std::string& error) {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("cannot make a pipe for the signals: ") + std::strerror(errno);
        return false;
    }
    caught_signal = 0;
    wake_fd = pipe_[1];
    struct sigaction sa = {};
    sa.sa_handler = &on_stop_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : stopping) sigaddset(&sa.sa_mask, sig);
    for (size_t i = 0; i < std::size(stopping); ++i) {
        sigaction(stopping[i], nullptr, &before[i]);
        // What the user chose to ignore stays ignored, as nohup has it.
        if (before[i].sa_handler == SIG_IGN) continue;
        sigaction(stopping[i], &sa, nullptr);
    }
    installed_ = true;
    host_source s;
    s.fd = pipe_[0];
    s.input = false;
    s.service = [&m, fd = pipe_[0]] {
        if (!caught_signal) return;
        char drained[16];
        while (::read(fd, drained, sizeof drained) > 0) {
        }
        m.stop(0);
    };
    m.add_host_source(std::move(s));
    return true;
}

int stop_signals::caught() const { return installed_ ? int(caught_signal) : 0; }

stop_signals::~stop_signals() {
    if (installed_) {
        for (size_t i = 0; i < std::size(stopping); ++i) sigaction(stopping[i], &before[i], nullptr);
        wake_fd = -1;
    }
    for (int fd : pipe_)
        if (fd >= 0) ::close(fd);
}

}  // namespace pc
