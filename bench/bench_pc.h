#pragma once
// Boots a PC on a scratch drive for a benchmark and runs a scenario on it.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/cnf_record.h"
#include "pc/boot/computer.h"
#include "gwpc/programs.h"
#include "pc/script/runner.h"

namespace bench {

struct timing {
    double host_seconds = 0, cpu_seconds = 0;
    long sleeps = 0;  // times the process gave up the CPU (woke up again)
};

inline double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

inline long voluntary_switches() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_nvcsw;
}

// A GRIDWARD.CNF with the defaults, which gwlog needs, on the drive at `root`.
inline void write_default_cnf(const std::string& root) {
    ::mkdir((root + "/GRIDWARD").c_str(), 0755);
    cnf_record cnf;
    cnf_set_defaults(cnf);
    uint8_t bytes[cnf_file_size];
    cnf_encode(cnf, bytes);
    std::ofstream(root + "/GRIDWARD/GRIDWARD.CNF", std::ios::binary).write(reinterpret_cast<char*>(bytes), sizeof bytes);
}

// The median of a few runs: the machine is shared, one run alone says little.
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// `prepare` may put files on the drive (its host directory) before boot; `inspect`
// looks at it after the run. With `watched_screen` the PC presents its screen as
// to the terminal frontend, which compares it with the one shown last.
// Exits with a message when the scenario fails.
inline timing run(pc::time_mode mode, const std::string& scenario,
                  const std::function<void(const std::string&)>& prepare = {},
                  const std::function<void(const std::string&)>& inspect = {}, bool watched_screen = false) {
    char tmpl[] = "/tmp/gwpc_bench_XXXXXX";
    std::string root = ::mkdtemp(tmpl);
    if (prepare) prepare(root);
    pc::pc_config cfg;
    cfg.drive_dir = root;
    cfg.time = mode;
    cfg.boot_clock = 1798070400;  // 2026-12-24 00:00
    timing t;
    {
        pc::computer pc(cfg);
        pc::install_system_programs(pc);
        std::string error;
        if (!pc.prepare_drive(error)) {
            std::fprintf(stderr, "bench: %s\n", error.c_str());
            std::exit(1);
        }
        pc::script::runner r(pc, "bench");
        if (!r.load(scenario, error)) {
            std::fprintf(stderr, "bench: %s\n", error.c_str());
            std::exit(1);
        }
        r.start(true);
        pc::text_screen shown;
        if (watched_screen)
            pc.m.present = [&] {
                pc::text_screen now = pc.screen();  // what the terminal frontend is given
                if (now == shown) return false;
                shown = now;
                return true;
            };
        auto t0 = std::chrono::steady_clock::now();
        double c0 = cpu_seconds();
        long s0 = voluntary_switches();
        int status = pc.boot();
        t.cpu_seconds = cpu_seconds() - c0;
        t.sleeps = voluntary_switches() - s0;
        t.host_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (status != 0) {
            std::fprintf(stderr, "bench: the scenario failed: %s\n", pc.diagnostic().c_str());
            std::exit(1);
        }
    }
    if (inspect) inspect(root);
    std::system(("rm -rf " + root).c_str());
    return t;
}

}  // namespace bench
