#pragma once
// gwlog's event log, PWR_LOG.TXT, as the NUT server reads it from the host's side:
// a "Shutdown Activated." line after the last "GridWard Started." one means gwlog
// has begun its shutdown. The file is read through drive C:'s own reads, as a look
// from the host that is no disk access of the PC; it is read only when the PC has
// changed something on the drive since, and then only what was appended.
#include <cstdint>
#include <string>

#include "pc/dos/drive.h"

namespace nut {

class event_log_watch {
public:
    // The log at `path` (a canonical DOS path), read from its start; nothing known yet.
    void start(const pc::dos::drive& drive, std::string path);
    // Reads what was appended. A log that shrank (deleted by gridward, made again
    // by gwlog's next event) is read from its start, keeping what was learnt.
    void look();
    bool shutdown_logged() const { return shutdown_logged_; }

private:
    void take_line(const std::string& line);

    const pc::dos::drive* drive_ = nullptr;
    std::string path_;
    uint64_t read_ = 0;     // bytes of the file taken so far
    uint64_t changes_ = 0;  // the drive's count of changes at the last read
    bool read_again_ = false;
    std::string partial_;   // a line not yet ended
    bool shutdown_logged_ = false;
};

}  // namespace nut
