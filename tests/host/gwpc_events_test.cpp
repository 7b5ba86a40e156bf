// gwlog's events where the host looks, from a real gwpc headless in virtual time:
// each line gwlog appends to PWR_LOG.TXT is one line on stderr with the machine's
// time, and a --notify command is run for each with the event in its environment,
// never through a shell; when gwlog's shutdown macro types EXIT the PC ends with
// the shutdown status, so a wrapper knows to shut the host down.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/cnf_record.h"
#include "gwpc/usage.h"
#include "tests/support/cnf_file.h"
#include "tests/support/gwpc_child.h"
#include "watch/event_log_watch.h"

namespace pc {
namespace {

using namespace std::chrono_literals;
using testing::gwpc_child;
using testing::gwpc_dir;

void write_default_settings(const gwpc_dir& dir) { dir.write("C/GRIDWARD/GRIDWARD.CNF", testing::cnf_bytes()); }

// gwlog resident, a mains failure, the battery run down to gwlog's threshold.
constexpr char mains_failure[] = R"(wait-prompt
type "gwlog\r"
wait-prompt 30s
MACRO
wait 30s
ups mains off
wait 30s
ups runtime 3
wait 2m
)";

std::string scenario(const std::string& macro) {
    std::string s = mains_failure;
    return s.replace(s.find("MACRO"), 5, macro);
}

// The lines of PWR_LOG.TXT as the host tells them: "TIME TEXT".
std::vector<std::string> logged(const gwpc_dir& dir) {
    std::vector<std::string> lines;
    std::string log = dir.read("C/GRIDWARD/PWR_LOG.TXT");
    for (size_t at = 0; at < log.size();) {
        size_t end = log.find("\r\n", at);
        if (end == std::string::npos) break;
        watch::logged_event e;
        if (watch::parse_event_line(log.substr(at, end - at), e)) lines.push_back(e.time + " " + e.text);
        at = end + 2;
    }
    return lines;
}

// What gwpc said of gwlog's events: its stderr lines that start with a time.
std::vector<std::string> told(const std::string& err) {
    std::vector<std::string> lines;
    std::stringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.size() > 26 && line.rfind("gwpc: 20", 0) == 0 && line[16] == 'T') lines.push_back(line.substr(6));
    return lines;
}

bool holds(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines)
        if (l.ends_with(" " + text)) return true;
    return false;
}

TEST(gwpc_events, lines_on_stderr_and_the_status_of_gwlog_s_shutdown) {
    struct row {
        const char* what;
        std::vector<std::string> words;
        std::string macro;  // the scenario's line that installs the shutdown macro
        int status;
        bool lines;
    };
    const row rows[] = {
        // The macro types EXIT: the PC ends by itself after gwlog's shutdown.
        {"EXIT typed", {}, "type \"gwmacro /EXIT^M\\r\"\nwait-prompt 10s", gwpc::shutdown_status, true},
        {"silenced", {"--no-event-log"}, "type \"gwmacro /EXIT^M\\r\"\nwait-prompt 10s", gwpc::shutdown_status,
         false},
        // No macro: the scenario ends the PC, which never ended by itself.
        {"no macro", {}, "wait 1s", 0, true},
    };
    for (const row& r : rows) {
        gwpc_dir dir;
        write_default_settings(dir);
        dir.write("failure.gws", scenario(r.macro));
        std::vector<std::string> words{"--drive", dir.drive(), "--date", "2026-12-24T00:00:00", "--script",
                                       "failure.gws"};
        words.insert(words.end(), r.words.begin(), r.words.end());
        gwpc_child gwpc(dir, words);
        EXPECT_EQ(gwpc.wait(60s), r.status) << r.what << "\n" << gwpc.err();
        std::vector<std::string> in_log = logged(dir);
        ASSERT_TRUE(holds(in_log, "Inverter On.")) << r.what;
        ASSERT_TRUE(holds(in_log, "Shutdown Activated.")) << r.what;
        EXPECT_TRUE(in_log.front().starts_with("2026-12-24T00:00:")) << in_log.front();
        EXPECT_TRUE(in_log.front().ends_with(" GridWard Started.")) << in_log.front();
        // Each line of the log once, in its order, with the machine's time.
        EXPECT_EQ(told(gwpc.err()), r.lines ? in_log : std::vector<std::string>{}) << r.what << "\n" << gwpc.err();
        bool said = gwpc.err().find("gwlog activated its shutdown") != std::string::npos;
        EXPECT_EQ(said, r.status == gwpc::shutdown_status) << r.what;
    }
}

// The command of --notify, given the event in its environment and its words as
// they were split, never a shell: a line anyone at the prompt appends with a
// command in it is told as text, and nothing runs it.
TEST(gwpc_events, notify_runs_the_command_with_the_event_in_its_environment) {
    gwpc_dir dir;
    write_default_settings(dir);
    dir.write("record.sh", "#!/bin/sh\nprintf '%s|%s|%s|%s\\n' \"$GRIDWARD_TIME\" \"$GRIDWARD_EVENT\" \"$1\" \"$#\" "
                           ">> \"$0.out\"\n");
    ::chmod(dir.file("record.sh").c_str(), 0755);
    std::string hostile = "$(touch pwned) `touch pwned2`; touch pwned3 & echo \\\"x\\\"";
    dir.write("failure.gws",
              scenario("type \"gwmacro /EXIT^M\\r\"\nwait-prompt 10s\nwait 12s\ntype \"echo 12/24/2026 - 00:00:20, " +
                       hostile + " >> PWR_LOG.TXT\\r\"\nwait-prompt 10s"));
    gwpc_child gwpc(dir, {"--drive", dir.drive(), "--date", "2026-12-24T00:00:00", "--script", "failure.gws",
                          "--notify", dir.file("record.sh") + "  one\targ"});
    EXPECT_EQ(gwpc.wait(60s), gwpc::shutdown_status) << gwpc.err();
    std::vector<std::string> in_log = logged(dir);
    std::vector<std::string> recorded;
    std::stringstream out(dir.read("record.sh.out"));
    for (std::string line; std::getline(out, line);) {
        // The words after the command's: "one" and "arg", two of them.
        ASSERT_TRUE(line.ends_with("|one|2")) << line;
        std::string event = line.substr(0, line.size() - 6);
        recorded.push_back(event.replace(event.find('|'), 1, " "));
    }
    // Each event told once. A few commands run at once, so on a busy host one may
    // write its line before the one started just ahead of it.
    std::vector<std::string> in_any_order = in_log;
    std::sort(recorded.begin(), recorded.end());
    std::sort(in_any_order.begin(), in_any_order.end());
    EXPECT_EQ(recorded, in_any_order) << gwpc.err();
    EXPECT_TRUE(holds(recorded, "$(touch pwned) `touch pwned2`; touch pwned3 & echo \"x\"")) << gwpc.err();
    for (const char* made : {"pwned", "pwned2", "pwned3", "C/GRIDWARD/pwned"}) {
        struct stat st {};
        EXPECT_NE(::stat(dir.file(made).c_str(), &st), 0) << made << " was made by a shell";
    }
}

// A command that cannot be run is refused before the PC starts.
TEST(gwpc_events, a_notify_command_that_is_not_there_is_refused) {
    gwpc_dir dir;
    for (const std::string& command : {std::string("no-such-command-of-gridward"), dir.file("none.sh"), dir.path}) {
        gwpc_child gwpc(dir, {"--drive", dir.drive(), "--frontend", "headless", "--notify", command});
        EXPECT_EQ(gwpc.wait(10s), 2) << command;
        EXPECT_NE(gwpc.err().find("gwpc: --notify "), std::string::npos) << gwpc.err();
    }
}

}  // namespace
}  // namespace pc
