#pragma once
// Raw bytes over TCP on loopback: `tcp:HOST:PORT` connects to a host program (and
// tries again every second while it is not there), `listen:PORT` waits for one.
// DSR and DCD are on while a connection stands. A peer that has gone for good
// (reset, or a send to it failed) is let go at once, and what it sent that the
// port has not taken yet is dropped; so is a listening line's peer that has
// finished sending when a new one waits, which is taken at once.
#include <sys/socket.h>

#include <chrono>
#include <functional>
#include <string>

#include "pc/devices/host_line.h"

namespace pc::devices {

class tcp_line : public host_line {
public:
    // `listen`: wait for a connection on 127.0.0.1:port instead of making one.
    tcp_line(machine& m, std::string host, uint16_t port, bool listen);
    ~tcp_line() override;
    // False with the reason when the option cannot work (not loopback, port taken).
    bool open(std::string& error);

    void attach(line_port* port) override;
    bool connected() const { return fd() >= 0; }
    std::string describe() const override;
    // The peer's address while connected ("127.0.0.1:41234"), else empty.
    const std::string& peer() const { return peer_; }

    // Told when a connection is made (`up`) and when it ends, with the peer's
    // address and, at the end, how many bytes it had sent that were dropped.
    std::function<void(bool up, const std::string& peer, size_t dropped)> on_connection;

protected:
    void service() override;
    void wake_fds(std::vector<int>& fds) const override;

private:
    void try_connect();
    void try_accept();
    void connected_to(int fd);
    void show_connection();
    // The connection ended: closed; with `drop`, what it sent that the port has not
    // taken yet is dropped.
    void let_go(bool drop);
    // The connection's poll events now: POLLRDHUP when the peer has finished
    // sending, POLLHUP or POLLERR when it has gone.
    short connection_events() const;
    bool peer_done_sending() const;
    bool client_waiting() const;

    std::string host_;
    uint16_t port_number_;
    bool listen_;
    int listen_fd_ = -1;
    sockaddr_storage address_{};  // resolved, for connecting
    socklen_t address_len_ = 0;
    std::chrono::steady_clock::time_point next_try_{};
    std::string peer_;
};

// "HOST:PORT" or "PORT" into its parts; false when malformed.
bool parse_host_port(const std::string& spec, bool host_required, std::string& host, uint16_t& port);

}  // namespace pc::devices
