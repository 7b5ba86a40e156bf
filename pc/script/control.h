#pragma once
// The control socket: scenario lines sent to a running gwpc over a Unix socket,
// one command a line, run in order as they arrive. A line that fails is answered
// with one line "error: ..." and the PC runs on; a line longer than
// `control_line_max` is refused whole, the same way.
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
    };
    static void answer(const std::weak_ptr<client>& c, const std::string& text);

    // Shared so that the answer to a line that fails later finds its client, or
    // finds it gone.
    std::vector<std::shared_ptr<client>> clients_;
};

}  // namespace pc::script
