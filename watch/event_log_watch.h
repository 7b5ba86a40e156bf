#pragma once
// gwlog's event log, PWR_LOG.TXT, as the host reads it: each line gwlog appends
// (its time stamp and its text, for the host's own log and a command that is told
// of it), and whether gwlog has begun its shutdown: a "Shutdown Activated." line
// after its last "GridWard Started." one. The file is read through drive C:'s own
// reads, as a look from the host that is no disk access of the PC; it is read only
// when the PC has changed something on the drive since, and then only what was
// appended.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "pc/dos/drive.h"

namespace watch {

// One line of the log.
struct logged_event {
    std::string time;  // its time stamp, the machine's, in ISO 8601: "1992-03-07T14:05:09"
    std::string text;  // the event's text without the blanks that pad it: "Inverter On."
};
// A line of gwlog's ("03/07/1992 - 14:05:09, Inverter On.    "), without its line
// end; false for a line without gwlog's time stamp.
bool parse_event_line(std::string_view line, logged_event& out);

class event_log_watch {
public:
    // Told of each line once it is whole, in the order of the log.
    std::function<void(const logged_event&)> on_event;

    // The log at `path` (a canonical DOS path) of a resident just met, read from
    // that resident's start on: its last "GridWard Started." line, or the log's
    // start when it holds none. The log already watched goes on from where it was,
    // so no line is told twice.
    void start(const pc::dos::drive& drive, std::string path);
    // Reads what was appended. A log that shrank (deleted by gridward, made again
    // by gwlog's next event) is read from its start, keeping what was learnt.
    void look();
    // Reads what was appended whatever the drive's count says: after the PC has
    // stopped, when no change is still on its way.
    void last_look();
    bool shutdown_logged() const { return shutdown_logged_; }

private:
    // Takes what follows what was read, at most a look's worth; true when more is there.
    bool read_on();
    void take_line(std::string line);

    const pc::dos::drive* drive_ = nullptr;
    std::string path_;
    uint64_t read_ = 0;     // bytes of the file taken so far
    uint64_t changes_ = 0;  // the drive's count of changes at the last read
    bool read_again_ = false;
    std::string partial_;   // a line not yet ended
    bool shutdown_logged_ = false;
};

}  // namespace watch
