#pragma once
// A new host pseudo-terminal: a host program that opens its path plays the far
// end. The terminal side is raw, so bytes pass unchanged both ways. With a link
// path the pseudo-terminal is also found there, by a symbolic link made at open
// (replacing an old link, never another kind of file) and removed at the end
// while it still leads to this pseudo-terminal.
#include <string>

#include "pc/devices/host_line.h"

namespace pc::devices {

class pty_line : public host_line {
public:
    explicit pty_line(machine& m, std::string link = {}) : host_line(m), link_(std::move(link)) {}
    ~pty_line() override;
    bool open(std::string& error);

    void attach(line_port* port) override;
    const std::string& path() const { return path_; }
    const std::string& link() const { return link_; }
    std::string describe() const override { return "pty " + path_ + (link_.empty() ? "" : " (link " + link_ + ")"); }

protected:
    void service() override { pump(); }

private:
    bool make_link(std::string& error);

    std::string path_;
    std::string link_;
    bool linked_ = false;
    // Kept open so the line survives host programs that come and go.
    int terminal_fd_ = -1;
};

}  // namespace pc::devices
