#include "pc/devices/pty_line.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace pc::devices {

pty_line::~pty_line() {
    if (linked_) {
        // Someone may have put another link there meanwhile: that one stays.
        char target[PATH_MAX];
        ssize_t n = ::readlink(link_.c_str(), target, sizeof target - 1);
        if (n >= 0 && std::string(target, size_t(n)) == path_) ::unlink(link_.c_str());
    }
    if (terminal_fd_ >= 0) ::close(terminal_fd_);
}

bool pty_line::make_link(std::string& error) {
    auto failed = [&](const std::string& what) {
        error = "cannot make the link " + link_ + ": " + what;
        return false;
    };
    struct stat st {};
    if (::lstat(link_.c_str(), &st) == 0 && !S_ISLNK(st.st_mode))
        return failed("it exists and is not a symbolic link");
    // Made beside it and renamed over it, so that a far end looking for it never
    // finds an old link or none.
    std::string fresh = link_ + ".gwpc-" + std::to_string(::getpid());
    ::unlink(fresh.c_str());
    if (::symlink(path_.c_str(), fresh.c_str()) != 0) return failed(std::strerror(errno));
    if (::rename(fresh.c_str(), link_.c_str()) != 0) {
        int e = errno;
        ::unlink(fresh.c_str());
        return failed(std::strerror(e));
    }
    linked_ = true;
    return true;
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
    return link_.empty() || make_link(error);
}

void pty_line::attach(line_port* port) {
    host_line::attach(port);
    // No modem lines on a pseudo-terminal: the far end is always there.
    if (port_) port_->set_modem_inputs({true, true, false, true});
}

}  // namespace pc::devices
