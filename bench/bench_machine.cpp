// Two figures for the virtual PC at its idle prompt:
//   1. virtual time: how much machine time passes per second of host time;
//   2. real time: how much of a host core an idle PC uses.
#include <cstdio>

#include "bench/bench_pc.h"

int main() {
    bench::timing day = bench::run(pc::time_mode::virtual_time, "wait-prompt\nwait 24h\n");
    std::printf("virtual time: a machine day at the idle prompt in %.3f s of host time (%.0f machine s per host s)\n",
                day.host_seconds, 86400.0 / day.host_seconds);
    bench::timing idle = bench::run(pc::time_mode::real_time, "wait-prompt\nwait 10s\n");
    std::printf("real time: an idle PC for %.1f s used %.3f s of CPU (%.2f %% of a core; target below 1 %%)\n",
                idle.host_seconds, idle.cpu_seconds, 100.0 * idle.cpu_seconds / idle.host_seconds);
    return 0;
}
