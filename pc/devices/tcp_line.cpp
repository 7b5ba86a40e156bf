#include "pc/devices/tcp_line.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pc::devices {

namespace {

constexpr auto retry_interval = std::chrono::seconds(1);

bool is_loopback(const sockaddr* a) {
    if (a->sa_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr) >> 24) == 127;
    if (a->sa_family == AF_INET6) {
        const in6_addr& ip = reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr;
        return IN6_IS_ADDR_LOOPBACK(&ip);
    }
    return false;
}

void no_delay(int fd) {
    // One character at a time is the normal case on a serial line: do not hold them back.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

}  // namespace

bool parse_host_port(const std::string& spec, bool host_required, std::string& host, uint16_t& port) {
    size_t colon = spec.rfind(':');
    std::string number = colon == std::string::npos ? spec : spec.substr(colon + 1);
    host = colon == std::string::npos ? "" : spec.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host_required ? host.empty() : colon != std::string::npos) return false;
    char* end = nullptr;
    long n = std::strtol(number.c_str(), &end, 10);
    if (number.empty() || *end || n < 1 || n > 65535) return false;
    port = uint16_t(n);
    return true;
}

tcp_line::tcp_line(machine& m, std::string host, uint16_t port, bool listen)
    : host_line(m), host_(std::move(host)), port_number_(port), listen_(listen) {
    socket_ = true;
}

tcp_line::~tcp_line() {
    if (listen_fd_ >= 0) ::close(listen_fd_);
}

std::string tcp_line::describe() const {
    return listen_ ? "listen 127.0.0.1:" + std::to_string(port_number_)
                   : "tcp " + host_ + ":" + std::to_string(port_number_);
}

bool tcp_line::open(std::string& error) {
    if (listen_) {
        listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port_number_);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(listen_fd_, 1) != 0) {
            error = "cannot listen on 127.0.0.1:" + std::to_string(port_number_) + ": " + std::strerror(errno);
            return false;
        }
        watch(listen_fd_);
        return true;
    }
    addrinfo hints{}, *found = nullptr;
    hints.ai_socktype = SOCK_STREAM;
    std::string service = std::to_string(port_number_);
    if (::getaddrinfo(host_.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
        error = "cannot resolve " + host_;
        return false;
    }
    for (addrinfo* a = found; a; a = a->ai_next) {
        if (!is_loopback(a->ai_addr)) continue;
        std::memcpy(&address_, a->ai_addr, a->ai_addrlen);
        address_len_ = a->ai_addrlen;
        break;
    }
    ::freeaddrinfo(found);
    if (!address_len_) {
        error = host_ + " is not a loopback address";
        return false;
    }
    watch(-1, ns_per_s);  // while there is no connection, try again every second
    try_connect();
    return true;
}

void tcp_line::attach(line_port* port) {
    host_line::attach(port);
    show_connection();
}

void tcp_line::show_connection() {
    if (port_) port_->set_modem_inputs({true, connected(), false, connected()});
}

void tcp_line::try_connect() {
    next_try_ = std::chrono::steady_clock::now() + retry_interval;
    int s = ::socket(address_.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return;
    // On loopback the answer is immediate: a connection or a refusal.
    if (::connect(s, reinterpret_cast<sockaddr*>(&address_), address_len_) != 0) {
        ::close(s);
        return;
    }
    connected_to(s);
}

void tcp_line::try_accept() {
    int s = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (s < 0) return;
    connected_to(s);
}

void tcp_line::connected_to(int s) {
    no_delay(s);
    // A new party on the line: the last characters of the one before, if any are
    // still on their way to the port, are not its.
    sender_.clear();
    set_fd(s);
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    char host[NI_MAXHOST] = "?", service[NI_MAXSERV] = "?";
    if (::getpeername(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        ::getnameinfo(reinterpret_cast<sockaddr*>(&a), len, host, sizeof host, service, sizeof service,
                      NI_NUMERICHOST | NI_NUMERICSERV);
    peer_ = std::string(host) + ":" + service;
    show_connection();
    if (on_connection) on_connection(true, peer_, 0);
}

void tcp_line::let_go(bool drop) {
    size_t dropped = 0;
    if (drop) {
        int unread = 0;
        if (::ioctl(fd(), FIONREAD, &unread) != 0 || unread < 0) unread = 0;
        dropped = size_t(unread) + sender_.waiting();
        sender_.clear();
    }
    set_fd(-1);
    std::string was = std::move(peer_);
    peer_.clear();
    show_connection();
    if (on_connection) on_connection(false, was, dropped);
}

short tcp_line::connection_events() const {
    pollfd p{fd(), POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 ? p.revents : 0;
}

bool tcp_line::peer_done_sending() const { return connection_events() & (POLLRDHUP | POLLHUP | POLLERR); }

bool tcp_line::client_waiting() const {
    pollfd p{listen_fd_, POLLIN, 0};
    return listen_fd_ >= 0 && ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

void tcp_line::wake_fds(std::vector<int>& fds) const {
    if (!connected()) {
        if (listen_fd_ >= 0) fds.push_back(listen_fd_);
        return;
    }
    if (port_has_room()) fds.push_back(fd());
    // A client that comes while the one there has finished sending is taken at
    // once; one that comes while it still sends waits its turn, asleep.
    if (listen_fd_ >= 0 && peer_done_sending()) fds.push_back(listen_fd_);
}

void tcp_line::service() {
    if (connected()) {
        // A peer that has gone (a reset shows as a hang-up, as does a refused
        // send), or one that has finished sending while a new one waits: what it
        // sent and the port has not taken yet is for no one.
        short events = connection_events();
        bool gone = send_failed() || (events & (POLLHUP | POLLERR));
        bool done_sending = gone || (events & POLLRDHUP);
        if (gone || (listen_ && done_sending && client_waiting())) {
            let_go(true);
        } else {
            if (pump()) return;
            // It closed after everything it sent was read: the last characters
            // still reach the port.
            let_go(false);
            return;
        }
    }
    if (listen_) try_accept();
    else if (std::chrono::steady_clock::now() >= next_try_) try_connect();
}

}  // namespace pc::devices
