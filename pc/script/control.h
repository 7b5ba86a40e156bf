#pragma once
// The control socket: scenario lines sent to a running gwpc over a Unix socket,
// one command a line, run in order as they arrive. Every line is answered with one
// line, in order: "ok" when it is done (a wait when it has ended), "error: ..."
// when it fails, and the PC runs on; a line longer than `control_line_max` is
// refused whole, the same way. A client that has shut down its sending side is
// answered until its last line is, then closed: `(printf 'LINE\n') | socat -
// UNIX-CONNECT:SOCKET` prints the answer and ends.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "pc/net/line_splitter.h"
#include "pc/script/runner.h"

namespace pc::script {

constexpr size_t control_line_max = 4096;

class control_socket {
public:
    control_socket(machine& m, runner& r) : m_(m), runner_(r) {}
    ~control_socket();
    // Listens at `path` (an old socket file there is replaced). False with a reason.
    bool open(const std::string& path, std::string& error);

private:
    void service();
    void client_fds(std::vector<int>& fds) const;

    machine& m_;
    runner& runner_;
    std::string path_;
    int listen_fd_ = -1;
    struct client {
        int fd = -1;
        net::line_splitter lines{control_line_max};
        bool sending = true;    // false once it has shut down its side
        size_t unanswered = 0;  // its lines still waiting for their answer
    };
    // Sends one answer; a client that sends no more is closed with its last one.
    static void answer(const std::weak_ptr<client>& c, const std::string& text);
    static void close_client(client& c);

    // Shared so that the answer to a line that fails later finds its client, or
    // finds it gone.
    std::vector<std::shared_ptr<client>> clients_;
};

}  // namespace pc::script
