#pragma once
// Runs a scenario on a booted PC, in the PC's own time: each command runs as a
// machine event, and a wait lets machine time pass before the next one.
#include <deque>
#include <functional>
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
    // Where the answer to a line from outside goes: one line of text, without its newline.
    using reply_fn = std::function<void(const std::string&)>;
    // A command line from outside (the control socket), run when the ones before it
    // are done. With a `reply` each line is answered with one line, in the order the
    // lines came: "ok" when its command is done (a wait when it has ended), or
    // "error: ..." when it cannot be parsed or fails, and the PC runs on. With no
    // `reply` a failure ends the PC as a script's does.
    void add_line(const std::string& line, reply_fn reply = {});
    // A line refused before it could be read (too long): answered "error: `why`"
    // in its turn among the lines.
    void add_refused(const std::string& why, reply_fn reply);

    // Why the script failed ("boot.gws:12: ..."), empty while it has not.
    const std::string& failure() const { return failure_; }
    // The script (its end, a failure, quit) stopped the PC, not the PC itself.
    bool stopped_the_pc() const { return stopped_the_pc_; }

private:
    struct queued {
        command c;       // no verb: a blank line or a comment
        reply_fn reply;  // set for a line from outside
        std::string refused;  // the error it is answered with instead of running
    };
    // Thrown by fail() for a command from outside: that command is given up.
    struct command_failed {};

    void queue(queued q);
    // The running command from outside is done: "ok" to its sender.
    void answer_done();
    void schedule_step(nanoseconds delay);
    void step();
    // Runs one command by its verb (verbs.cpp); false when it has to wait (it
    // schedules its own continuation). Each verb is a member of the same form.
    bool run(const command& c);
    bool type_text(const command& c);
    bool press_keys(const command& c);
    bool wait(const command& c);
    bool wait_screen(const command& c);
    bool wait_prompt(const command& c);
    bool expect_screen(const command& c);
    bool write_screen(const command& c);
    [[noreturn]] bool quit(const command& c);
    // `mouse X Y [left|right|middle]`: false while a click is held.
    bool move_mouse(const command& c);
    bool snapshot(const command& c);
    bool far_end(const command& c);
    // A verb's argument i: a text with its escapes resolved; a duration, or `fallback`
    // when there is none.
    std::string text_arg(const command& c, size_t i);
    nanoseconds duration_arg(const command& c, size_t i, nanoseconds fallback);
    [[noreturn]] void fail(const command& c, const std::string& why);
    void type_keys(const command& c, std::vector<uint16_t> keys);
    void pump_keys();
    void poll_until(const command& c, nanoseconds deadline, bool (runner::*done)() const, std::string what);
    bool screen_has() const;
    bool prompt_waiting() const;

    computer& pc_;
    std::string name_;
    std::deque<queued> pending_;
    reply_fn reply_;  // the running command's, when it came from outside
    bool stop_at_end_ = true;
    bool busy_ = false;  // a command is waiting for something
    std::string failure_;
    bool stopped_the_pc_ = false;
    std::deque<uint16_t> keys_;
    uint64_t prompts_at_last_key_ = 0;
    std::string wanted_;  // the text a wait-screen looks for
    // A wait polls the screen every 10 ms of machine time; its text is made again only
    // when the screen changed.
    mutable text_screen looked_at_;
    mutable std::string looked_at_text_;
    mutable bool looked_once_ = false;
};

}  // namespace pc::script
