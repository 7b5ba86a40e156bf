#pragma once
// The command the host runs for each of gwlog's events (--notify CMD), as upsmon
// runs its NOTIFYCMD: CMD split into words at blanks and started directly, so no
// shell ever reads the event's text (a line on drive C: is anyone's to write), with
// the event's time and text in its environment (GRIDWARD_TIME, GRIDWARD_EVENT), its
// standard input /dev/null and its output on gwpc's standard error.
//
// The PC never waits for it. A few run at once and the events after them wait in a
// short queue (beyond it they are not told, and that is said); one still running
// after a while is reported once; each is reaped when it ends, at interrupt points,
// and one that failed is reported.
#include <sys/types.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "watch/event_log_watch.h"

namespace watch {

struct notify_limits {
    size_t running_max = 4;
    size_t waiting_max = 64;
    std::chrono::milliseconds report_after{10000};
};

// The words of a command line, split at blanks and tabs (no quoting).
std::vector<std::string> command_words(const std::string& command);

class notify_command {
public:
    // `tell` is given one line for the user (without "gwpc: ") each time one is due.
    notify_command(std::string command, std::function<void(const std::string&)> tell, notify_limits limits = {});
    notify_command(const notify_command&) = delete;
    notify_command& operator=(const notify_command&) = delete;

    // Whether the command can be run: words, and a first one that names an
    // executable file (along PATH when it has no "/"). False with a reason.
    bool check(std::string& error) const;
    // Starts the command for `e`, or queues it.
    void event(const logged_event& e);
    // Reaps those that ended, reports those that run long, starts those waiting.
    // Cheap when none runs, so it can be called at every interrupt point.
    void service();
    // At the end: waits up to `grace` of host time for those running and waiting,
    // then says which still run (they are left to run on) and what was not told.
    void finish(std::chrono::milliseconds grace);

    size_t running() const { return running_.size(); }
    size_t waiting() const { return waiting_.size(); }
    // The process ids of those running (for the tests, which end them).
    std::vector<pid_t> running_pids() const;

private:
    struct child {
        pid_t pid;
        std::string event;  // its text, for the reports
        std::chrono::steady_clock::time_point started;
        bool reported = false;
    };
    void start(const logged_event& e);
    void reap();
    std::string shown(const std::string& event_text) const;

    std::vector<std::string> words_;
    std::string name_;  // the command's first word, as the reports name it
    std::function<void(const std::string&)> tell_;
    notify_limits limits_;
    std::vector<child> running_;
    std::deque<logged_event> waiting_;
    size_t dropped_ = 0;  // events not told since the queue was last full
    std::chrono::steady_clock::time_point last_reap_{};
};

}  // namespace watch
