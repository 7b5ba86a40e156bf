// Scenario runs: failures name their line, waits are machine time, the control
// socket drives a running PC.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "pc/script/control.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

TEST(script_runner, a_failing_line_ends_the_pc_with_status_1_and_names_the_line) {
    struct row {
        const char* script;
        const char* failure;
    };
    const row rows[] = {
        {"wait-prompt\nexpect-screen \"NOT THERE\"\n", "test:2: expect-screen: \"NOT THERE\" is not on the screen"},
        {"wait-prompt\n\n# comment\nexpect-no-screen \"GRIDWARD\"\n", "test:4: expect-no-screen: \"GRIDWARD\" is on the screen"},
        {"wait-screen \"NEVER\" 2s\n", "test:1: wait-screen: \"NEVER\" did not appear on the screen"},
        {"wait-prompt\nkey NoSuchKey\n", "test:2: key: unknown key \"NoSuchKey\""},
        {"wait 5 parsecs\n", "test:1: wait: needs one duration"},
        {"wait 5parsecs\n", "test:1: wait: bad duration \"5parsecs\""},
        {"frobnicate\n", "test:1: frobnicate: unknown command"},
        {"wait-prompt\ntype \"\\q\"\n", "test:2: type: unknown escape \\q"},
    };
    for (const row& r : rows) {
        testing::test_pc t;
        EXPECT_EQ(t.run(r.script), 1) << r.script;
        EXPECT_EQ(t.failure(), r.failure) << r.script;
    }
}

TEST(script_runner, waits_are_machine_time_and_quit_gives_its_status) {
    testing::test_pc t;
    EXPECT_EQ(t.run("wait 2h\nwait 36t\nquit 7\n"), 7);
    EXPECT_GE(t.pc().m.now(), 2 * 3600 * ns_per_s + 36 * 65536ull * ns_per_s / 1193182);
    EXPECT_LT(t.pc().m.now(), 2 * 3600 * ns_per_s + 3 * ns_per_s);
}

TEST(script_runner, wait_prompt_is_met_at_once_when_the_prompt_is_already_waiting) {
    testing::test_pc t;
    EXPECT_EQ(t.run("wait-prompt\nwait 10s\nwait-prompt 1ms\nwait-prompt 1ms\n"), 0) << t.failure();
}

TEST(script_control, lines_from_the_socket_act_on_the_running_pc) {
    testing::test_pc t;
    std::string path = t.root() + "/control";
    script::runner r(t.pc(), "control");
    script::control_socket sock(t.pc().m, r);
    std::string error;
    ASSERT_TRUE(sock.open(path, error)) << error;
    r.start(false);

    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    std::string lines = "wait-prompt\ntype \"ver\\r\"\nwait-prompt\nexpect-screen \"Version 5.00\"\nquit 9\n";
    ASSERT_EQ(::write(fd, lines.data(), lines.size()), ssize_t(lines.size()));
    EXPECT_EQ(t.run("", false), 9) << t.failure();
    ::close(fd);
}

}  // namespace
}  // namespace pc
