#pragma once
// The control socket: scenario lines sent to a running gwpc over a Unix socket,
// one command a line, run in order as they arrive.
#include <string>
#include <vector>

#include "pc/script/runner.h"

namespace pc::script {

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
        int fd;
        std::string partial;
    };
    std::vector<client> clients_;
};

}  // namespace pc::script
