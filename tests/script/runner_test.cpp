// Scenario runs: failures name their line, waits are machine time, the control
// socket drives a running PC.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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
        // An exit status is a byte; anything else is refused, not taken as 0.
        {"quit 256\n", "test:1: quit: \"256\" is not an exit status from 0 to 255"},
        {"quit abc\n", "test:1: quit: \"abc\" is not an exit status from 0 to 255"},
        {"quit -1\n", "test:1: quit: \"-1\" is not an exit status from 0 to 255"},
        {"quit 3x\n", "test:1: quit: \"3x\" is not an exit status from 0 to 255"},
        {"quit 1 2\n", "test:1: quit: takes at most one exit status"},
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

int connect_to(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        out.push_back(text.substr(at, end - at));
    return out;
}

std::string received(int fd) {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0) out.append(buf, size_t(n));
    return out;
}

// A PC with its control socket open and one client connected to it, which is
// closed with the rig.
struct control_rig {
    testing::test_pc t;
    script::runner r{t.pc(), "control"};
    script::control_socket sock{t.pc().m, r};
    int fd = -1;
    // False with the reason when the socket cannot be opened or connected to.
    bool open(std::string& why) {
        std::string path = t.root() + "/control";
        if (!sock.open(path, why)) return false;
        r.start(false);
        fd = connect_to(path);
        if (fd < 0) why = "cannot connect to " + path;
        return fd >= 0;
    }
    ~control_rig() {
        if (fd >= 0) ::close(fd);
    }
};

TEST(script_control, lines_from_the_socket_act_on_the_running_pc) {
    control_rig c;
    std::string why;
    ASSERT_TRUE(c.open(why)) << why;
    testing::test_pc& t = c.t;
    int fd = c.fd;
    std::string lines = "wait-prompt\ntype \"ver\\r\"\nwait-prompt\nexpect-screen \"Version 5.00\"\nquit 9\n";
    ASSERT_EQ(::write(fd, lines.data(), lines.size()), ssize_t(lines.size()));
    EXPECT_EQ(t.run("", false), 9) << t.failure();
}

// Every line from outside is answered with one line, in the order the lines came:
// "ok" when it is done, an error line when it fails (an unknown word, a far-end
// command that does not parse, a wait that runs out, a quote left open, a line too
// long to hold, which is dropped whole), and the PC runs on.
TEST(script_control, each_line_gets_one_answer_in_its_order_and_a_bad_one_an_error) {
    control_rig c;
    std::string why;
    ASSERT_TRUE(c.open(why)) << why;
    testing::test_pc& t = c.t;
    int fd = c.fd;
    std::string lines = "wait-prompt\nups mains of\nfrobnicate\nwait-screen \"NEVER\" 1s\ntype \"open\n" +
                        std::string(script::control_line_max + 10, 'x') + "\n\n# a comment\ntype \"ver\\r\"\n"
                        "wait-prompt\nexpect-screen \"Version 5.00\"\nquit 9\n";
    // Written in pieces, as a stream may bring them.
    for (size_t at = 0; at < lines.size(); at += 1000) {
        size_t n = std::min<size_t>(1000, lines.size() - at);
        ASSERT_EQ(::write(fd, lines.data() + at, n), ssize_t(n));
    }
    EXPECT_EQ(t.run("", false), 9) << t.failure();
    EXPECT_EQ(t.failure(), "") << "a control line's failure is not the PC's";
    std::vector<std::string> expected = {
        "ok",
        "error: ups: mains takes on or off",
        "error: frobnicate: unknown command",
        "error: wait-screen: \"NEVER\" did not appear on the screen",
        "error: line 1: unterminated quote at column 6",
        "error: line longer than " + std::to_string(script::control_line_max) + " bytes",
        "ok",  // the blank line
        "ok",  // the comment
        "ok",
        "ok",
        "ok",
        "ok",  // quit, answered before the PC stops
    };
    EXPECT_EQ(lines_of(received(fd)), expected);
}

// A client that has shut down its sending side still gets its answers, each wait's
// when the wait ends in machine time, and is closed after the last one; a last line
// without its newline counts.
TEST(script_control, a_client_that_sends_no_more_is_answered_when_its_waits_end_then_closed) {
    control_rig c;
    std::string why;
    ASSERT_TRUE(c.open(why)) << why;
    testing::test_pc& t = c.t;
    int fd = c.fd;
    std::string lines = "wait-prompt\nwait 30s\nwait-screen \"NEVER\" 10s\nups mains off";
    ASSERT_EQ(::write(fd, lines.data(), lines.size()), ssize_t(lines.size()));
    ASSERT_EQ(::shutdown(fd, SHUT_WR), 0);
    std::string at_20s, at_35s;
    t.pc().m.events.schedule(20 * ns_per_s, [&] { at_20s = received(fd); }, true);
    t.pc().m.events.schedule(35 * ns_per_s, [&] { at_35s = received(fd); }, true);
    EXPECT_EQ(t.run("wait 60s\n"), 0) << t.failure();
    EXPECT_EQ(at_20s, "ok\n") << "the prompt came; the 30 s have not passed";
    EXPECT_EQ(at_35s, "ok\n") << "the wait of 30 s, and not yet the wait-screen";
    EXPECT_EQ(received(fd), "error: wait-screen: \"NEVER\" did not appear on the screen\nok\n");
    char byte;
    EXPECT_EQ(::recv(fd, &byte, 1, MSG_DONTWAIT), 0) << "closed after its last answer";
}

}  // namespace
}  // namespace pc
