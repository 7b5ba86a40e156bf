// Two figures for the virtual PC at its idle prompt:
//   1. virtual time: how much machine time passes per second of host time;
//   2. real time: how much of a host core an idle PC uses.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc/boot/computer.h"
#include "pc/boot/system_programs.h"
#include "pc/script/runner.h"

namespace {

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Boots a PC on a scratch drive and runs the scenario; host seconds and CPU seconds spent.
void run(pc::time_mode mode, const std::string& scenario, double& host_s, double& cpu_s) {
    char tmpl[] = "/tmp/gwpc_bench_XXXXXX";
    std::string root = ::mkdtemp(tmpl);
    pc::pc_config cfg;
    cfg.drive_dir = root;
    cfg.time = mode;
    cfg.boot_clock = 1798070400;
    pc::computer pc(cfg);
    pc::register_system_programs(pc.programs);
    std::string error;
    if (!pc.prepare_drive(error)) {
        std::fprintf(stderr, "bench: %s\n", error.c_str());
        std::exit(1);
    }
    pc::script::runner r(pc, "bench");
    r.load(scenario, error);
    r.start(true);
    auto t0 = std::chrono::steady_clock::now();
    double c0 = cpu_seconds();
    int status = pc.boot();
    cpu_s = cpu_seconds() - c0;
    host_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (status != 0) {
        std::fprintf(stderr, "bench: the scenario failed: %s\n", pc.diagnostic().c_str());
        std::exit(1);
    }
    std::system(("rm -rf " + root).c_str());
}

}  // namespace

int main() {
    double host = 0, cpu = 0;
    run(pc::time_mode::virtual_time, "wait-prompt\nwait 24h\n", host, cpu);
    std::printf("virtual time: a machine day at the idle prompt in %.3f s of host time (%.0f machine s per host s)\n",
                host, 86400.0 / host);
    run(pc::time_mode::real_time, "wait-prompt\nwait 10s\n", host, cpu);
    std::printf("real time: an idle PC for %.1f s used %.3f s of CPU (%.2f %% of a core; target below 1 %%)\n", host,
                cpu, 100.0 * cpu / host);
    return 0;
}
