#pragma once
// The real-time monitor, menu code 21: the UPS's readings in six panels of
// seven-segment digits, refreshed about every five seconds until Esc or a right
// click, taken from the port, over the modem, or from the resident monitor.
namespace gridward {

struct gridward_run;

// The action of menu code 21; returns 0.
int run_realtime_monitor(void* data, int code);

void register_monitor_actions(gridward_run& run);

}  // namespace gridward
