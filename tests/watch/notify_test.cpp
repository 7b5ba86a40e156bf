// A --notify command that never ends, on a PC in virtual time: the PC never waits
// for it (its trace, every serial byte and tick-timed event with its machine time,
// is the one of a PC without it), the command is reported once it has run long,
// the events that find no room are counted, and those told wait their turn.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/cnf_file.h"
#include "tests/support/test_pc.h"
#include "watch/notify_command.h"
#include "watch/resident_watch.h"

namespace pc {
namespace {

constexpr char mains_failures[] = R"(wait-prompt
type "gwlog\r"
wait-prompt 30s
wait 20s
ups mains off
wait 40s
ups mains on
wait 40s
ups mains off
wait 40s
ups mains on
wait 30s
)";

struct run_result {
    std::vector<std::string> trace;
    std::vector<std::string> reports;
    std::vector<pid_t> still_running;
};

// The scenario on a fresh PC; with `command`, the watch and a notify command for it.
run_result run(const std::string& command, watch::notify_limits limits = {},
               std::chrono::milliseconds grace = std::chrono::milliseconds(100)) {
    run_result r;
    testing::test_pc t;
    testing::write_cnf(t);
    t.pc().m.log.listener = [&r](const std::string& line) { r.trace.push_back(line); };
    std::unique_ptr<watch::resident_watch> gwlog;
    std::unique_ptr<watch::notify_command> notify;
    if (!command.empty()) {
        gwlog = std::make_unique<watch::resident_watch>(t.pc());
        gwlog->keep_watching(watch::look_interval);
        notify = std::make_unique<watch::notify_command>(
            command, [&r](const std::string& line) { r.reports.push_back(line); }, limits);
        gwlog->on_event([&n = *notify](const watch::logged_event& e) { n.event(e); });
        host_source reaper;
        reaper.input = false;
        reaper.service = [&n = *notify] { n.service(); };
        t.pc().m.add_host_source(std::move(reaper));
    }
    EXPECT_EQ(t.run(mains_failures), 0) << t.failure();
    if (notify) {
        gwlog->last_look();
        notify->finish(grace);
        r.still_running = notify->running_pids();
    }
    return r;
}

bool said(const run_result& r, const std::string& text) {
    for (const std::string& line : r.reports)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

TEST(watch_notify, a_command_that_never_ends_moves_no_tick) {
    char t[] = "/tmp/gw_notify_XXXXXX";
    std::string dir = ::mkdtemp(t);
    std::string hang = dir + "/hang.sh";
    std::ofstream(hang) << "#!/bin/sh\nexec sleep 1000\n";
    ::chmod(hang.c_str(), 0755);

    run_result plain = run("");
    watch::notify_limits limits;
    limits.running_max = 1;
    limits.waiting_max = 1;
    limits.report_after = std::chrono::milliseconds(1);
    run_result hung = run(hang, limits);
    for (pid_t pid : hung.still_running) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    std::system(("rm -rf '" + dir + "'").c_str());

    ASSERT_GT(plain.trace.size(), 50u);
    EXPECT_EQ(hung.trace, plain.trace);
    // Started, GridWard Started. among what it was told; Inverter On. waits; the rest
    // finds no room, and the one that runs is left running at the end.
    EXPECT_EQ(hung.still_running.size(), 1u);
    EXPECT_TRUE(said(hung, "--notify " + hang + " for \"GridWard Started.\" (pid ")) << hung.reports.size();
    EXPECT_TRUE(said(hung, " s; the PC does not wait for it"));
    EXPECT_TRUE(said(hung, "1 still run and 1 events wait; \"Inverter Off.\" and those after it are not told"));
    EXPECT_TRUE(said(hung, "still runs; gwpc leaves it running"));
    EXPECT_TRUE(said(hung, "4 events were not told"));
}

// Those told run a few at once, and the others in turn as they end.
TEST(watch_notify, commands_run_a_few_at_once_and_the_rest_in_turn) {
    char t[] = "/tmp/gw_notify_XXXXXX";
    std::string dir = ::mkdtemp(t);
    std::string slow = dir + "/slow.sh";
    std::ofstream(slow) << "#!/bin/sh\nsleep 0.2\necho \"$GRIDWARD_EVENT\" >> \"$0.out\"\n";
    ::chmod(slow.c_str(), 0755);
    watch::notify_limits limits;
    limits.running_max = 2;
    run_result r = run(slow, limits, std::chrono::seconds(5));
    std::ifstream in(slow + ".out");
    std::vector<std::string> told;
    for (std::string line; std::getline(in, line);) told.push_back(line);
    std::system(("rm -rf '" + dir + "'").c_str());
    EXPECT_TRUE(r.still_running.empty());
    // Five events, each told: the two that overlap in any order.
    EXPECT_EQ(told.size(), 5u);
    EXPECT_TRUE(r.reports.empty()) << (r.reports.empty() ? "" : r.reports.front());
}

}  // namespace
}  // namespace pc
