// A simulated week of resident monitoring: gwlog polling the simulated UPS every
// 10 seconds, with a mains failure every day. Reports machine time over host time.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "common/cnf_record.h"
#include "pc/boot/computer.h"
#include "pc/boot/system_programs.h"
#include "pc/script/runner.h"

int main() {
    char tmpl[] = "/tmp/gwpc_bench_XXXXXX";
    std::string root = ::mkdtemp(tmpl);
    ::mkdir((root + "/GRIDWARD").c_str(), 0755);
    cnf_record cnf;
    cnf_set_defaults(cnf);
    uint8_t bytes[cnf_file_size];
    cnf_encode(cnf, bytes);
    std::ofstream(root + "/GRIDWARD/GRIDWARD.CNF", std::ios::binary)
        .write(reinterpret_cast<char*>(bytes), sizeof bytes);

    pc::pc_config cfg;
    cfg.drive_dir = root;
    cfg.time = pc::time_mode::virtual_time;
    cfg.boot_clock = 1798070400;
    pc::computer pc(cfg);
    pc::register_system_programs(pc.programs);
    std::string error;
    if (!pc.prepare_drive(error)) {
        std::fprintf(stderr, "bench: %s\n", error.c_str());
        return 1;
    }
    std::string scenario = "ups runtime 120\nwait-prompt\ntype \"gwlog\\r\"\nwait-prompt 30s\n";
    for (int day = 0; day < 7; ++day) scenario += "wait 20h\nups mains off\nwait 15m\nups mains on\nwait 225m\n";
    pc::script::runner r(pc, "bench");
    r.load(scenario, error);
    r.start(true);
    auto t0 = std::chrono::steady_clock::now();
    int status = pc.boot();
    double host = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (status != 0) {
        std::fprintf(stderr, "bench: the scenario failed: %s\n", pc.diagnostic().c_str());
        return 1;
    }
    std::ifstream events(root + "/GRIDWARD/PWR_LOG.TXT", std::ios::binary | std::ios::ate);
    long event_bytes = long(events.tellg());
    std::printf("a week of resident monitoring (%ld events logged) in %.2f s of host time: %.0f machine s per host s\n",
                event_bytes / 56, host, 7 * 86400.0 / host);
    std::system(("rm -rf " + root).c_str());
    return 0;
}
