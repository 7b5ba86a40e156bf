// A machine week of resident monitoring with random faults (cable, noise, mains,
// a slow UPS, slow disks, a foreground program at work), seven midnights, then a
// shutdown; checked afterwards: the run ends well, the logs are whole and every
// mains failure shows as its events. Reports machine time over host time.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "bench/bench_pc.h"
#include "bench/bench_soak_scenario.h"
#include "common/cnf_record.h"

namespace {

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

size_t count_of(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

int main() {
    soak::plan plan = soak::make_plan(7 * 24, 20261224);
    std::string problems;
    size_t events = 0;
    bench::timing week = bench::run(
        pc::time_mode::virtual_time, plan.scenario,
        [](const std::string& root) {
            ::mkdir((root + "/GRIDWARD").c_str(), 0755);
            cnf_record cnf;
            cnf_set_defaults(cnf);
            uint8_t bytes[cnf_file_size];
            cnf_encode(cnf, bytes);
            std::ofstream(root + "/GRIDWARD/GRIDWARD.CNF", std::ios::binary)
                .write(reinterpret_cast<char*>(bytes), sizeof bytes);
        },
        [&](const std::string& root) {
            std::string log = slurp(root + "/GRIDWARD/PWR_LOG.TXT");
            events = log.size() / 56;
            if (log.size() % 56) problems += "PWR_LOG.TXT is not whole lines\n";
            if (count_of(log, "Inverter On.") < size_t(plan.mains_failures)) problems += "an Inverter On. is missing\n";
            if (count_of(log, "Inverter Off.") < size_t(plan.mains_failures)) problems += "an Inverter Off. is missing\n";
            if (count_of(log, "Shutdown Activated.") != 1) problems += "no shutdown at the end\n";
            for (const char* name : {"/GRIDWARD/GW_DAT.TXT", "/GRIDWARD/GW_DAT.SAV"}) {
                std::string data = slurp(root + name);
                if (data.empty()) continue;
                if (data.size() < 4 || (data.size() - 4) % 41) problems += std::string(name) + " is not whole records\n";
            }
        });
    if (!problems.empty()) {
        std::fprintf(stderr, "bench_soak_week: %s", problems.c_str());
        return 1;
    }
    std::printf("a soak week (%d mains failures, %zu events, logs whole) in %.2f s of host time: %.0f machine s per host s\n",
                plan.mains_failures, events, week.host_seconds, 7 * 86400.0 / week.host_seconds);
    return 0;
}
