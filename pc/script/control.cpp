#include "pc/script/control.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pc::script {

control_socket::~control_socket() {
    for (auto& c : clients_) ::close(c->fd);
    if (listen_fd_ >= 0) {
        ::close(listen_fd_);
        ::unlink(path_.c_str());
    }
}

bool control_socket::open(const std::string& path, std::string& error) {
    sockaddr_un addr{};
    if (path.size() >= sizeof addr.sun_path) return error = "control socket path too long", false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) return error = path + " exists and is not a socket", false;
        ::unlink(path.c_str());
    }
    listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) return error = std::string("socket: ") + std::strerror(errno), false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    // Only this user may drive the PC.
    mode_t old = ::umask(0077);
    int rc = ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::umask(old);
    if (rc != 0 || ::listen(listen_fd_, 4) != 0) {
        error = path + ": " + std::strerror(errno);
        ::close(listen_fd_);
        listen_fd_ = -1;
        return false;
    }
    path_ = path;
    host_source s;
    s.fd = listen_fd_;
    s.service = [this] { service(); };
    s.more_fds = [this](std::vector<int>& fds) { client_fds(fds); };  // a line wakes the PC at once
    // Looked at when a client calls or writes: a waking PC makes no accept() else.
    s.when_readable = true;
    m_.add_host_source(std::move(s));
    return true;
}

void control_socket::client_fds(std::vector<int>& fds) const {
    // One that has shut down its side reads as always readable: it is not watched.
    for (auto& c : clients_)
        if (c->fd >= 0 && c->sending) fds.push_back(c->fd);
}

void control_socket::close_client(client& c) {
    if (c.fd >= 0) ::close(c.fd);
    c.fd = -1;
}

void control_socket::answer(const std::weak_ptr<client>& who, const std::string& text) {
    std::shared_ptr<client> c = who.lock();
    if (!c || c->fd < 0) return;
    std::string line = text + "\n";
    // Never blocks and never raises SIGPIPE: a client that does not read loses its answers.
    (void)::send(c->fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (c->unanswered > 0) --c->unanswered;
    if (!c->sending && c->unanswered == 0) close_client(*c);
}

void control_socket::service() {
    for (;;) {
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) break;
        // Clients are read when they write, and a waiting PC wakes when one does.
        auto c = std::make_shared<client>();
        c->fd = fd;
        clients_.push_back(std::move(c));
    }
    for (size_t i = 0; i < clients_.size();) {
        std::shared_ptr<client> c = clients_[i];
        std::weak_ptr<client> who = c;
        auto reply = [who](const std::string& text) { answer(who, text); };
        auto take = [&](const char* bytes, size_t count) {
            c->lines.take(
                bytes, count,
                [&](const std::string& line) {
                    ++c->unanswered;
                    runner_.add_line(line, reply);
                },
                [&] {
                    ++c->unanswered;
                    runner_.add_refused("line longer than " + std::to_string(control_line_max) + " bytes", reply);
                });
        };
        char buf[1024];
        ssize_t n = 0;
        while (c->fd >= 0 && c->sending && (n = ::read(c->fd, buf, sizeof buf)) > 0) take(buf, size_t(n));
        if (c->fd >= 0 && c->sending) {
            if (n == 0) {
                // Its side is shut (or it is gone): what it sent is still answered,
                // a last line without its newline too.
                if (c->lines.held()) take("\n", 1);
                c->sending = false;
                if (c->unanswered == 0) close_client(*c);
            } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                close_client(*c);
            }
        }
        if (c->fd < 0) clients_.erase(clients_.begin() + long(i));
        else ++i;
    }
}

}  // namespace pc::script
