#include "pc/devices/tcp_line.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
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
    no_delay(s);
    set_fd(s);
    show_connection();
}

void tcp_line::try_accept() {
    int s = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (s < 0) return;
    no_delay(s);
    set_fd(s);
    show_connection();
}

void tcp_line::service() {
    if (connected()) {
        if (pump()) return;
        set_fd(-1);
        show_connection();
        return;
    }
    if (listen_) try_accept();
    else if (std::chrono::steady_clock::now() >= next_try_) try_connect();
}

}  // namespace pc::devices
