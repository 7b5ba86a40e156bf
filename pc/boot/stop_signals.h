#pragma once
// SIGTERM, SIGINT and SIGHUP as a request to stop the PC in order, as a service
// manager or a user's kill asks it. The handler only notes the signal and wakes a
// waiting machine through a pipe; the PC stops at its next relax(), where the CPU
// waits and no program is inside a write, so every file on drive C: holds whole
// lines and records (the programs write each at once), the trace is flushed as at
// every stop and the frontend puts the host back. Should the PC never get there, a
// second signal has the effect the signal had before (the terminal put back, the
// process ended).
#include <csignal>
#include <string>

#include "pc/machine/machine.h"

namespace pc {

class stop_signals {
public:
    stop_signals() = default;
    stop_signals(const stop_signals&) = delete;
    stop_signals& operator=(const stop_signals&) = delete;
    ~stop_signals();  // the signals' handling of before

    // Takes the three signals for `m` (one machine at a time in a process). False
    // with a reason when the host refuses.
    bool install(machine& m, std::string& error);
    // The signal that stopped the PC, or 0.
    int caught() const;

private:
    bool installed_ = false;
    int pipe_[2] = {-1, -1};
};

}  // namespace pc
