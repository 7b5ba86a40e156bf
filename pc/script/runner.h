#pragma once
// Runs a scenario on a booted PC, in the PC's own time: each command runs as a
// machine event, and a wait lets machine time pass before the next one.
#include <deque>
#include <string>
#include <vector>

#include "pc/boot/computer.h"
#include "pc/script/scenario.h"

namespace pc::script {

class runner {
public:
    // `name` is how failures name the script ("boot.gws").
    runner(computer& pc, std::string name);

    bool load(std::string_view text, std::string& error);
    // Scripts end the PC when they run out of commands; control lines do not.
    void start(bool stop_at_end);
    // A command line from outside (the control socket), run when the ones before it are done.
    void add_line(const std::string& line);

    // Why the script failed ("boot.gws:12: ..."), empty while it has not.
    const std::string& failure() const { return failure_; }

private:
    void schedule_step(nanoseconds delay);
    void step();
    // Runs one command; false when it has to wait (it schedules its own continuation).
    bool run(const command& c);
    // `mouse X Y [left|right|middle]`: false while a click is held.
    bool move_mouse(const command& c);
    [[noreturn]] void fail(const command& c, const std::string& why);
    void type_keys(const command& c, std::vector<uint16_t> keys);
    void pump_keys();
    void poll_until(const command& c, nanoseconds deadline, bool (runner::*done)() const, std::string what);
    bool screen_has() const;
    bool prompt_waiting() const;

    computer& pc_;
    std::string name_;
    std::deque<command> pending_;
    bool stop_at_end_ = true;
    bool busy_ = false;  // a command is waiting for something
    std::string failure_;
    std::deque<uint16_t> keys_;
    uint64_t prompts_at_last_key_ = 0;
    std::string wanted_;  // the text a wait-screen looks for
};

}  // namespace pc::script
