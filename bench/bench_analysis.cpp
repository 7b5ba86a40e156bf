// Loading a full data log (1365 records) into the sample table and drawing the
// six-graph overview from it, in a program of the PC: host time per run.
#include <chrono>
#include <cstdio>
#include <fstream>

#include "analysis/data_log.h"
#include "analysis/graphs.h"
#include "bench/bench_pc.h"
#include "pc/gfx/gfx.h"

namespace {

// 1365 records a minute apart, with a mains failure in the middle.
std::string full_log() {
    // Built from a list of characters because the last one is zero: a string literal assigned here
    // would end before it.
    std::string s = {char(0x1A), char(0x01), char(24), char(0)};
    for (int i = 0; i < 1365; ++i) {
        // With 1365 records the day stays 10 and the last one falls at minute 1364, 22:44.
        int minute = i % 1440, day = 10 + i / 1440;
        // Forty records, 10:00 to 10:39, in which one value drops to 0 and the next sinks from 272
        // to 253, a step every two records.
        bool failure = i >= 600 && i < 640;
        char record[64];
        std::snprintf(record, sizeof record, "03%02d%02d%02d0010%s0000%04d0230%04d%04d%04d%03d", day, minute / 60,
                      minute % 60, failure ? "11" : "10", failure ? 0 : 228 + i % 5, 272 - (failure ? (i - 600) / 2 : 0),
                      120, 30 + i % 4, 40 + i % 20);
        // The fields above add up to exactly 41 characters. Records follow one another without a
        // separator, so a changed field width must change this number too.
        s.append(record, 41);
    }
    return s;
}

}  // namespace

// Puts the log on a temporary drive, boots a PC whose script types the program's name, and lets
// that program time itself.
int main() {
    constexpr int runs = 200;
    // The program is a local struct, which cannot use main's variables directly, so it gets
    // pointers to these two.
    double seconds = 0;
    int samples = 0;
    pc::pc_config cfg;
    char tmpl[] = "/tmp/gwpc_bench_XXXXXX";
    cfg.drive_dir = ::mkdtemp(tmpl);
    cfg.time = pc::time_mode::virtual_time;
    // The stream is a temporary: it is closed at the end of this statement, so the log is complete
    // before the PC boots.
    std::ofstream(cfg.drive_dir + "/GW_DAT.TXT", std::ios::binary) << full_log();
    {
        pc::computer pc(cfg);
        pc::install_system_programs(pc);
        pc.programs.add({"ANALYSE", "ANALYSE.EXE", 0x100, [&] {
                             struct analyse : pc::dos::program {
                                 double* seconds;
                                 int* samples;
                                 int main(int, char**) override {
                                     // Set before the clock starts, so the mode change is not
                                     // counted.
                                     gfx_set_video_mode(GFX_MODE_EGA_HIRES);
                                     auto t0 = std::chrono::steady_clock::now();
                                     for (int i = 0; i < runs; ++i) {
                                         gridward::data_log_reader log;
                                         if (gridward::open_data_log("C:\\GW_DAT.TXT", log) != gridward::data_log_ok)
                                             return 1;
                                         gridward::analysis_summary summary;
                                         gridward::read_samples(log, 'C', summary);
                                         // Only the summary and the table are filled in; the
                                         // window, run and print pointers stay null.
                                         gridward::analysis_view view;
                                         view.summary = &summary;
                                         view.table = log.table;
                                         gridward::draw_overview(view);
                                         // Released only after the drawing, which has the table
                                         // through the view, and in each round, so that samples do
                                         // not pile up over 200 runs.
                                         gridward::release_samples(log.table);
                                         *samples = summary.sample_count;
                                     }
                                     *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                                     return 0;
                                 }
                             };
                             auto p = std::make_unique<analyse>();
                             p->seconds = &seconds;
                             p->samples = &samples;
                             return std::unique_ptr<pc::dos::program>(std::move(p));
                         }});
        std::string error;
        pc::script::runner r(pc, "bench");
        // The second wait-prompt holds the script until the program has ended and DOS is back, for
        // up to 60 seconds.
        if (!pc.prepare_drive(error) || !r.load("wait-prompt\ntype \"analyse\\r\"\nwait-prompt 60s\n", error)) {
            std::fprintf(stderr, "bench: %s\n", error.c_str());
            return 1;
        }
        r.start(true);
        // The count stays 0 until a run has finished, so this also catches a program that never
        // started.
        if (pc.boot() != 0 || samples != 1365) {
            std::fprintf(stderr, "bench: the run failed: %s\n", pc.diagnostic().c_str());
            return 1;
        }
    }
    // The block above has ended, so the PC is gone before its drive is deleted.
    std::system(("rm -rf " + cfg.drive_dir).c_str());
    // The total is averaged over the runs: 0.6 s for 200 would print as 3.000 ms.
    std::printf("a full data log (%d records) loaded and its overview drawn in %.3f ms of host time per run "
                "(target below 5 ms)\n",
                samples, 1000.0 * seconds / runs);
    return 0;
}
