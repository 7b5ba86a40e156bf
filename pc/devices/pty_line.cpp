#include "pc/devices/pty_line.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pc::devices {

pty_line::~pty_line() {
    if (terminal_fd_ >= 0) ::close(terminal_fd_);
}

bool pty_line::open(std::string& error) {
    int controller = -1, terminal = -1;
    char name[256] = {};
    termios raw{};
    ::cfmakeraw(&raw);
    if (::openpty(&controller, &terminal, name, &raw, nullptr) != 0) {
        error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    ::fcntl(controller, F_SETFD, FD_CLOEXEC);
    ::fcntl(terminal, F_SETFD, FD_CLOEXEC);
    terminal_fd_ = terminal;
    path_ = name;
    set_fd(controller);
    watch(controller);
    return true;
}

void pty_line::attach(line_port* port) {
    host_line::attach(port);
    // No modem lines on a pseudo-terminal: the far end is always there.
    if (port_) port_->set_modem_inputs({true, true, false, true});
}

}  // namespace pc::devices
