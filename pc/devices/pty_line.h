#pragma once
// A new host pseudo-terminal: a host program that opens its path plays the far
// end. The terminal side is raw, so bytes pass unchanged both ways.
#include <string>

#include "pc/devices/host_line.h"

namespace pc::devices {

class pty_line : public host_line {
public:
    explicit pty_line(machine& m) : host_line(m) {}
    ~pty_line() override;
    bool open(std::string& error);

    void attach(line_port* port) override;
    const std::string& path() const { return path_; }
    std::string describe() const override { return "pty " + path_; }

protected:
    void service() override { pump(); }

private:
    std::string path_;
    // Kept open so the line survives host programs that come and go.
    int terminal_fd_ = -1;
};

}  // namespace pc::devices
