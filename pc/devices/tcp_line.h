#pragma once
// Raw bytes over TCP on loopback: `tcp:HOST:PORT` connects to a host program (and
// tries again every second while it is not there), `listen:PORT` waits for one.
// DSR and DCD are on while a connection stands.
#include <sys/socket.h>

#include <chrono>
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

protected:
    void service() override;

private:
    void try_connect();
    void try_accept();
    void show_connection();

    std::string host_;
    uint16_t port_number_;
    bool listen_;
    int listen_fd_ = -1;
    sockaddr_storage address_{};  // resolved, for connecting
    socklen_t address_len_ = 0;
    std::chrono::steady_clock::time_point next_try_{};
};

// "HOST:PORT" or "PORT" into its parts; false when malformed.
bool parse_host_port(const std::string& spec, bool host_required, std::string& host, uint16_t& port);

}  // namespace pc::devices
