// The virtual PC's figures where users and tests feel them:
//   1. virtual time: a machine day at the idle prompt, and one with gwlog resident
//      polling the simulated UPS every 10 s (machine seconds per host second);
//   2. real time: how much of a host core an idle PC uses, and how often it wakes,
//      at the prompt, with gwlog resident, and in gridward's main menu: headless
//      (nothing outside watches), and with its screen watched as a frontend does
//      (presented when it changed; a changed screen may be at most a frame late).
// Virtual-time figures are medians of three runs. `bench_machine virtual` runs only
// those (for paired before/after runs); `bench_machine resident` runs the resident
// day once, for a profiler.
#include <cstdio>
#include <cstring>

#include "bench/bench_pc.h"

namespace {

void virtual_day(const char* what, const std::string& scenario, bool with_cnf) {
    std::vector<double> runs;
    for (int i = 0; i < 3; ++i)
        runs.push_back(bench::run(pc::time_mode::virtual_time, scenario,
                                  with_cnf ? bench::write_default_cnf : std::function<void(const std::string&)>{})
                           .host_seconds);
    double s = bench::median(runs);
    std::printf("virtual time: a machine day %s in %.3f s of host time (%.0f machine s per host s)\n", what, s,
                86400.0 / s);
}

void real_idle(const char* what, const std::string& setup, bool with_cnf, bool watched) {
    // The setup (boot, starting a program) is not measured: only the idle 20 s after it.
    std::function<void(const std::string&)> prepare;
    if (with_cnf) prepare = bench::write_default_cnf;
    bench::timing before = bench::run(pc::time_mode::real_time, setup, prepare, {}, watched);
    bench::timing all = bench::run(pc::time_mode::real_time, setup + "wait 20s\n", prepare, {}, watched);
    double host = all.host_seconds - before.host_seconds, cpu = all.cpu_seconds - before.cpu_seconds;
    std::printf("real time, %s: idle %s for %.1f s used %.4f s of CPU (%.3f %% of a core), %.1f wake-ups a second\n",
                watched ? "screen watched" : "headless", what, host, cpu, 100.0 * cpu / host,
                double(all.sleeps - before.sleeps) / host);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string resident_day = "wait-prompt\ntype \"gwlog\\r\"\nwait-prompt 30s\nwait 24h\n";
    if (argc > 1 && std::strcmp(argv[1], "resident") == 0) {
        bench::run(pc::time_mode::virtual_time, resident_day, bench::write_default_cnf);
        return 0;
    }
    virtual_day("at the idle prompt", "wait-prompt\nwait 24h\n", false);
    virtual_day("with gwlog resident", resident_day, true);
    if (argc > 1 && std::strcmp(argv[1], "virtual") == 0) return 0;
    for (bool watched : {false, true}) {
        real_idle("at the prompt", "wait-prompt\n", false, watched);
        real_idle("with gwlog resident", "wait-prompt\ntype \"gwlog\\r\"\nwait-prompt 30s\n", true, watched);
        real_idle("in gridward's main menu",
                  "wait-prompt\ntype \"gridward\\r\"\nwait-screen \"Analyse GW_DAT.TXT\" 30s\n", false, watched);
    }
    return 0;
}
