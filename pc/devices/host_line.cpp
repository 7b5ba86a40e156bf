#include "pc/devices/host_line.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace pc::devices {

namespace {
// A few characters in flight are enough to keep the port busy at any rate.
constexpr size_t read_ahead = 4;
}  // namespace

host_line::host_line(machine& m)
    : m_(m), sender_(m, [this](uint8_t byte, const line_format& f) {
          if (port_) port_->receive(byte, f);
      }) {}

host_line::~host_line() { set_fd(-1); }

void host_line::set_fd(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    send_failed_ = false;
    if (fd_ >= 0) ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

void host_line::transmit(uint8_t byte, const line_format&) {
    // Nobody reading on the host side: the byte is lost, as on an open line. A
    // socket whose peer has gone must not raise SIGPIPE.
    if (fd_ < 0) return;
    if (!socket_) {
        [[maybe_unused]] ssize_t n = ::write(fd_, &byte, 1);
        return;
    }
    if (::send(fd_, &byte, 1, MSG_NOSIGNAL) == 1) return;
    if (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN) send_failed_ = true;
}

bool host_line::port_has_room() const { return sender_.waiting() < read_ahead; }

bool host_line::pump() {
    if (fd_ < 0) return true;
    while (sender_.waiting() < read_ahead) {
        uint8_t buf[read_ahead];
        ssize_t n = ::read(fd_, buf, read_ahead - sender_.waiting());
        if (n > 0) {
            for (ssize_t i = 0; i < n; ++i) sender_.send(buf[i], format_);
            continue;
        }
        if (n == 0) return false;
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
    return true;
}

void host_line::service() {
    if (!pump()) set_fd(-1);
}

void host_line::wake_fds(std::vector<int>& fds) const {
    if (wake_fd_ >= 0 && wake_fd_ != fd_) fds.push_back(wake_fd_);
    if (fd_ >= 0 && port_has_room()) fds.push_back(fd_);
}

void host_line::watch(int wake_fd, nanoseconds poll_every) {
    wake_fd_ = wake_fd;
    host_source s;
    s.service = [this] { service(); };
    // The descriptor of the moment (a connection comes and goes) wakes the machine too.
    s.more_fds = [this](std::vector<int>& fds) { wake_fds(fds); };
    s.poll_every = poll_every;
    s.line = true;
    m_.add_host_source(std::move(s));
}

}  // namespace pc::devices
