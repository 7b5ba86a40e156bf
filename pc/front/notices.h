#pragma once
// What gwpc tells its user on standard error before the PC runs ("gwpc: COM1 is
// the pseudo-terminal /dev/pts/7", a new drive, a fallback to the terminal), kept
// so that a frontend that covers the terminal with its screen can show them where
// they can be read.
#include <functional>
#include <string>
#include <vector>

namespace pc {

class notice_board {
public:
    // Writes "gwpc: " and the formatted text as one line on standard error (or
    // hands it to `shown_elsewhere`), and keeps it.
    [[gnu::format(printf, 2, 3)]] void say(const char* format, ...);
    const std::vector<std::string>& lines() const { return lines_; }

    // Set while a frontend's screen covers the terminal that standard error writes
    // to: a notice then goes there instead, where it can be read.
    std::function<void(const std::string& line)> shown_elsewhere;

private:
    std::vector<std::string> lines_;  // each with its "gwpc: ", without its newline
};

}  // namespace pc
