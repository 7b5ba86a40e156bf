#include "pc/net/line_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pc::net {

namespace {

// In virtual time the machine calls on its host sources at every relax, many
// thousand times a second of host time: the clients are looked at a thousand times.
constexpr auto virtual_time_visits = std::chrono::milliseconds(1);
constexpr size_t read_chunk = 1024;

std::string peer_name(const sockaddr_storage& a) {
    char text[INET6_ADDRSTRLEN] = "?";
    if (a.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(a).sin_addr, text, sizeof text);
    else if (a.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(a).sin6_addr, text, sizeof text);
    return text;
}

}  // namespace

line_server::line_server(machine& m, line_limits limits, open_client open, std::string refusal)
    : m_(m), limits_(limits), open_(std::move(open)), refusal_(std::move(refusal)) {}

line_server::~line_server() {
    for (auto& c : clients_) ::close(c->fd);
    if (listen_fd_ >= 0) ::close(listen_fd_);
}

bool line_server::listen(const listen_address& where, std::string& error) {
    sockaddr_storage addr{};
    socklen_t len = 0;
    int family = where.ipv6 ? AF_INET6 : AF_INET;
    if (where.ipv6) {
        auto& a6 = reinterpret_cast<sockaddr_in6&>(addr);
        a6.sin6_family = AF_INET6;
        a6.sin6_port = htons(where.port);
        ::inet_pton(AF_INET6, where.host.c_str(), &a6.sin6_addr);
        len = sizeof a6;
    } else {
        auto& a4 = reinterpret_cast<sockaddr_in&>(addr);
        a4.sin_family = AF_INET;
        a4.sin_port = htons(where.port);
        ::inet_pton(AF_INET, where.host.c_str(), &a4.sin_addr);
        len = sizeof a4;
    }
    int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return error = std::string("socket: ") + std::strerror(errno), false;
    int on = 1;
    // A restarted gwpc takes its port again at once, though old connections linger.
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (where.ipv6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, 16) != 0) {
        error = to_string(where) + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port_ = ntohs(where.ipv6 ? reinterpret_cast<sockaddr_in6&>(addr).sin6_port
                                 : reinterpret_cast<sockaddr_in&>(addr).sin_port);
    listen_fd_ = fd;
    host_source s;
    s.fd = listen_fd_;
    s.input = false;
    s.service = [this] {
        auto now = std::chrono::steady_clock::now();
        if (m_.mode() == time_mode::virtual_time && now - served_ < virtual_time_visits) return;
        served_ = now;
        serve();
    };
    s.more_fds = [this](std::vector<int>& fds) { wanted_fds(fds); };
    // Nobody connected: looked at only when someone calls. With clients, at every
    // relax() (answers to send, idle clients to end).
    s.when_readable = true;
    s.waiting = [this] { return !clients_.empty(); };
    m_.add_host_source(std::move(s));
    return true;
}

void line_server::wanted_fds(std::vector<int>& fds) const {
    // A client whose answers wait unread is not read either: its requests stay in its
    // socket, and it wakes nobody until it reads.
    for (auto& c : clients_)
        if (!c->ending && c->out.size() < limits_.waiting_max) fds.push_back(c->fd);
}

size_t line_server::unsent() const {
    size_t n = 0;
    for (auto& c : clients_) n += c->out.size();
    return n;
}

void line_server::serve() {
    if (listen_fd_ < 0) return;
    accept_clients();
    auto now = clock_();
    for (size_t i = 0; i < clients_.size();) {
        if (serve_client(*clients_[i], now)) {
            ++i;
            continue;
        }
        ::close(clients_[i]->fd);
        clients_.erase(clients_.begin() + long(i));
    }
}

void line_server::accept_clients() {
    for (;;) {
        sockaddr_storage peer{};
        socklen_t len = sizeof peer;
        int fd = ::accept4(listen_fd_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        if (clients_.size() >= limits_.clients) {
            std::string line = refusal_ + "\n";
            (void)::send(fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            ::close(fd);
            continue;
        }
        auto c = std::make_unique<client>(limits_.line_max);
        c->fd = fd;
        c->talk = open_(peer_name(peer));
        c->heard = clock_();
        clients_.push_back(std::move(c));
    }
}

bool line_server::flush(client& c) {
    while (!c.out.empty()) {
        ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            c.out.erase(0, size_t(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
    return true;
}

bool line_server::serve_client(client& c, std::chrono::steady_clock::time_point now) {
    if (!flush(c)) return false;
    if (c.ending) return !c.out.empty() && now - c.heard <= limits_.idle;
    if (c.out.size() < limits_.waiting_max) {
        char buf[read_chunk];
        ssize_t n = ::read(c.fd, buf, sizeof buf);
        if (n > 0) {
            c.heard = now;
            c.lines.take(
                buf, size_t(n),
                [&](const std::string& whole) {
                    if (c.ending) return;  // what follows a last request is not answered
                    std::string text = whole;
                    if (!text.empty() && text.back() == '\r') text.pop_back();
                    std::string answer;
                    c.ending = c.talk->line(text, answer);
                    c.out += answer;
                },
                [&] {
                    if (c.ending) return;
                    std::string answer;
                    c.talk->too_long(answer);
                    c.out += answer;
                });
        } else if (n == 0) {
            c.ending = true;  // it sent all it will: its answers still go out
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return false;
        }
    }
    if (now - c.heard > limits_.idle) return false;
    if (!flush(c)) return false;
    return !(c.ending && c.out.empty());
}

}  // namespace pc::net
