// A simulated week of resident monitoring: gwlog polling the simulated UPS every
// 10 seconds, with a mains failure every day. Reports machine time over host time.
#include <cstdio>
#include <fstream>

#include "bench/bench_pc.h"

int main() {
    std::string scenario = "ups runtime 120\nwait-prompt\ntype \"gwlog\\r\"\nwait-prompt 30s\n";
    for (int day = 0; day < 7; ++day) scenario += "wait 20h\nups mains off\nwait 15m\nups mains on\nwait 225m\n";
    long events = 0;
    bench::timing week = bench::run(
        pc::time_mode::virtual_time, scenario,
        bench::write_default_cnf,
        [&](const std::string& root) {
            std::ifstream log(root + "/GRIDWARD/PWR_LOG.TXT", std::ios::binary | std::ios::ate);
            events = long(log.tellg()) / 56;
        });
    std::printf("a week of resident monitoring (%ld events logged) in %.2f s of host time: %.0f machine s per host s\n",
                events, week.host_seconds, 7 * 86400.0 / week.host_seconds);
    return 0;
}
