#include "pc/machine/host_latency.h"

#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pc {
namespace {

// The kernel's struct sched_attr, first version (its header clashes with <sched.h>).
struct sched_attr_v0 {
    uint32_t size = sizeof(sched_attr_v0);
    uint32_t sched_policy = 0;
    uint64_t sched_flags = 0;
    int32_t sched_nice = 0;
    uint32_t sched_priority = 0;
    uint64_t sched_runtime = 0, sched_deadline = 0, sched_period = 0;
};
static_assert(sizeof(sched_attr_v0) == 48);

constexpr uint32_t sched_other = 0;
constexpr uint64_t short_slice_ns = 100 * 1000;

bool get_attr(sched_attr_v0& a) { return ::syscall(SYS_sched_getattr, 0, &a, sizeof a, 0) == 0; }

}  // namespace

void ask_for_prompt_wake_ups() {
    ::prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
    // A fair-scheduled thread's runtime is the slice it asks for: a short one is
    // picked first among those due (kernels from 6.12; older ones refuse it or
    // ignore it). The attributes are read first so that nice stays as it was; a
    // policy chosen by whoever started gwpc (chrt) is left alone.
    sched_attr_v0 attr;
    if (!get_attr(attr) || attr.sched_policy != sched_other) return;
    attr.size = sizeof attr;
    attr.sched_flags = 0;
    attr.sched_runtime = short_slice_ns;
    ::syscall(SYS_sched_setattr, 0, &attr, 0);
}

bool read_thread_scheduling(thread_scheduling& out) {
    sched_attr_v0 attr;
    if (!get_attr(attr)) return false;
    out.policy = attr.sched_policy;
    out.nice = attr.sched_nice;
    out.slice_ns = attr.sched_runtime;
    return true;
}

}  // namespace pc
