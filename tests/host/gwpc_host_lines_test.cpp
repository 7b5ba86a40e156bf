// A scenario with a host line on a port runs in real time, as the far end of the
// line does; asked for virtual time it gets it, with one warning line.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/gwpc_child.h"

namespace pc {
namespace {

using namespace std::chrono_literals;
using testing::gwpc_child;
using testing::gwpc_dir;

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(gwpc_host_lines, a_scenario_with_a_host_line_runs_in_real_time) {
    struct row {
        std::vector<std::string> words;
        bool real;
        bool warned;
    };
    const row rows[] = {
        {{"--com2", "pty"}, true, false},
        {{"--com2", "pty", "--time", "virtual"}, false, true},
        {{"--com2", "loop"}, false, false},
    };
    for (const row& r : rows) {
        gwpc_dir dir;
        dir.write("wait.gws", "wait-prompt\nwait 1500ms\n");
        std::vector<std::string> words{"--drive", dir.drive(), "--script", "wait.gws"};
        words.insert(words.end(), r.words.begin(), r.words.end());
        auto started = std::chrono::steady_clock::now();
        gwpc_child gwpc(dir, words);
        EXPECT_EQ(gwpc.wait(30s), 0) << gwpc.err();
        auto took = std::chrono::steady_clock::now() - started;
        std::string shown = r.words[1] + (r.words.size() > 2 ? " " + r.words[3] : "");
        if (r.real) EXPECT_GE(took, 1500ms) << shown;
        else EXPECT_LT(took, 1500ms) << shown;
        EXPECT_EQ(count_of(gwpc.err(), "gwpc: COM2 is a host line (pty): in virtual time"), r.warned ? 1 : 0)
            << shown << "\n" << gwpc.err();
    }
}

}  // namespace
}  // namespace pc
