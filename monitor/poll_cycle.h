#pragma once
// One round of the monitor: ask the UPS for its load and status frame (on the
// port or over the modem), draw what came, then the idle wait of about five
// seconds, in which Esc or a right click asks to leave and F1 shows help.
namespace gridward {

struct gridward_run;
struct monitor_state;

// A right click recorded since the last look: the record is cleared, 1.
int right_click_pending();

// In direct and modem mode the exchange, then the display when a frame that
// passes its sum came; in resident mode the display from the status record.
void poll_cycle(gridward_run& run, monitor_state& m);
// 92 ticks; Esc read in them sets exit_requested, which ends the monitor only
// when they have run out.
void idle_wait(gridward_run& run, monitor_state& m);

}  // namespace gridward
