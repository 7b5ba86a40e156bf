#pragma once
// A TCP server of text lines for a host face. It listens where it is told, takes
// clients at interrupt points and never blocks the PC: every socket is non-blocking,
// and what a client costs is bounded: how many may be connected, how long a line may
// be, how much of its answers a slow reader may leave waiting (beyond that its
// requests wait in its own socket), and how long it may say nothing.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc/machine/machine.h"
#include "pc/net/line_splitter.h"
#include "pc/net/listen_address.h"

namespace pc::net {

struct line_limits {
    size_t clients = 32;
    size_t line_max = 512;
    std::chrono::milliseconds idle{60000};  // host time without a byte from the client
    size_t waiting_max = 16384;             // unread answers that stop the reading of requests
};

// One client's conversation.
class line_client {
public:
    virtual ~line_client() = default;
    // Answers one line (without its newline, or a CR before that) into `answer`;
    // true ends the connection once the answer has been sent.
    virtual bool line(const std::string& text, std::string& answer) = 0;
    // Answers a line longer than the limit, which is refused whole.
    virtual void too_long(std::string& answer) = 0;
};

class line_server {
public:
    // The conversation of a new client from `peer` (its numeric address).
    using open_client = std::function<std::unique_ptr<line_client>(const std::string& peer)>;
    // `refusal` is the line a client gets when `limits.clients` are connected already.
    line_server(machine& m, line_limits limits, open_client open, std::string refusal);
    ~line_server();
    line_server(const line_server&) = delete;
    line_server& operator=(const line_server&) = delete;

    // Listens, and is served at the machine's interrupt points from then on. False
    // with a reason.
    bool listen(const listen_address& where, std::string& error);
    uint16_t port() const { return port_; }  // the one the host chose for port 0
    size_t clients() const { return clients_.size(); }
    // Answers that wait for their clients to read them, in all.
    size_t unsent() const;
    // The host clock it goes by for idle clients (a test's own).
    void set_clock(std::function<std::chrono::steady_clock::time_point()> clock) { clock_ = std::move(clock); }
    // Takes new clients, reads what they sent, answers it and sends what is waiting.
    void serve();

private:
    struct client {
        int fd = -1;
        line_splitter lines;
        std::string out;  // answers not yet taken by the client
        std::unique_ptr<line_client> talk;
        std::chrono::steady_clock::time_point heard;
        bool ending = false;  // closed once `out` is sent
        explicit client(size_t line_max) : lines(line_max) {}
    };
    void accept_clients();
    // False when the client is gone.
    bool serve_client(client& c, std::chrono::steady_clock::time_point now);
    bool flush(client& c);
    void wanted_fds(std::vector<int>& fds) const;

    machine& m_;
    line_limits limits_;
    open_client open_;
    std::string refusal_;
    int listen_fd_ = -1;
    uint16_t port_ = 0;
    std::vector<std::unique_ptr<client>> clients_;
    std::chrono::steady_clock::time_point served_{};
    std::function<std::chrono::steady_clock::time_point()> clock_ = [] { return std::chrono::steady_clock::now(); };
};

}  // namespace pc::net
