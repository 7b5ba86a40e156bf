#pragma once
// What a real-time PC asks of the host's scheduler so that it wakes on time.
#include <cstdint>

namespace pc {

// The calling thread's wake-ups are neither bundled (timer slack of 1 us, not the
// default 50 us) nor queued behind busy programs for long: it asks for a short time
// slice (0.1 ms), which the host's fair scheduler answers by running it soon after
// it wakes, even on a host whose every core is busy. Neither needs a privilege, and
// the thread's nice value stays as it was; a host that knows neither leaves it be.
// What neither mends: a wake-up that comes just before the running program's own
// slice ends is let in only at the host's next scheduler tick (up to 4 ms at 250
// Hz). A real-time policy that whoever starts gwpc gives it (chrt) is kept, and is
// spared that.
void ask_for_prompt_wake_ups();

// The calling thread's scheduling as the kernel has it (sched_getattr(2)).
struct thread_scheduling {
    uint32_t policy = 0;
    int32_t nice = 0;
    uint64_t slice_ns = 0;  // a fair-scheduled thread's time slice (0: not known)
};
bool read_thread_scheduling(thread_scheduling& out);

}  // namespace pc
