// The simulated UPS as a host program (gwups) on the far side of a real host line:
// gwpc's COM1 on a pty, on TCP (connecting or listening) or on a serial device
// (played by gwups's own pty). The programs must find the UPS and talk to it as
// they do to the one inside the PC. Real time: each case takes a few seconds of
// host time, with generous bounds so that a loaded machine still passes.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "pc/devices/pty_line.h"
#include "pc/sim/far_end_test_side.h"
#include "tests/shell/session_fixture.h"
#include "tests/support/gwpc_binary.h"

namespace pc {
namespace {

using namespace session_testing;
using clock_type = std::chrono::steady_clock;

// gwups as a child process: its first line of output (the pty's path, or where
// it waits), ended when the test is done.
struct gwups_process {
    pid_t pid = -1;
    int out = -1;
    int in = -1;   // its standard input, with `console`
    int err = -1;  // its standard error, with `console`
    std::string first_line;

    // False with the reason when it could not start or said nothing within 10 s.
    // With `console` the test writes its standard input and reads its standard
    // error; else they are /dev/null and the test's own.
    bool start(const std::vector<std::string>& args, std::string& why, bool console = false) {
        std::string path = testing::gwups_binary();
        if (::access(path.c_str(), X_OK) != 0) {
            why = "no gwups at " + path;
            return false;
        }
        std::vector<std::string> all{path};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        int p[2], i[2] = {-1, -1}, e[2] = {-1, -1};
        // dup2 gives the child its own, open
        if (::pipe2(p, O_CLOEXEC) != 0 || (console && (::pipe2(i, O_CLOEXEC) != 0 || ::pipe2(e, O_CLOEXEC) != 0))) {
            why = "no pipe";
            return false;
        }
        pid = ::fork();
        if (pid == 0) {
            ::dup2(console ? i[0] : ::open("/dev/null", O_RDONLY), 0);
            ::dup2(p[1], 1);
            if (console) ::dup2(e[1], 2);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(p[1]);
        out = p[0];
        if (console) {
            ::close(i[0]);
            ::close(e[1]);
            in = i[1];
            err = e[0];
            ::fcntl(err, F_SETFL, O_NONBLOCK);
        }
        if (pid < 0) {
            why = "cannot fork";
            return false;
        }
        auto until = clock_type::now() + std::chrono::seconds(10);
        while (clock_type::now() < until) {
            pollfd f{out, POLLIN, 0};
            if (::poll(&f, 1, 50) <= 0) continue;
            char c;
            if (::read(out, &c, 1) != 1) break;  // it ended
            if (c == '\n') return true;
            first_line += c;
        }
        why = "gwups said nothing: " + first_line;
        return false;
    }
    ~gwups_process() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            int status = 0;
            auto until = clock_type::now() + std::chrono::seconds(5);
            while (::waitpid(pid, &status, WNOHANG) == 0) {
                if (clock_type::now() > until) {
                    ::kill(pid, SIGKILL);
                    ::waitpid(pid, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        for (int fd : {out, in, err})
            if (fd >= 0) ::close(fd);
    }

    // A line for its standard input.
    void say(const std::string& line) {
        std::string text = line + "\n";
        EXPECT_EQ(::write(in, text.data(), text.size()), ssize_t(text.size()));
    }
    // What it wrote on `fd` (out or err) until `done` holds of it or `limit` passes.
    static std::string read_until(int fd, std::string& kept, std::function<bool(const std::string&)> done,
                                  std::chrono::milliseconds limit) {
        auto until = clock_type::now() + limit;
        while (!done(kept) && clock_type::now() < until) {
            pollfd f{fd, POLLIN, 0};
            if (::poll(&f, 1, 20) <= 0) continue;
            char buf[512];
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) break;
            kept.append(buf, size_t(n));
        }
        return kept;
    }
    std::string said_out, said_err;  // what read_until has read so far
    bool out_has(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        return read_until(out, said_out, [&](const std::string& s) { return s.find(text) != std::string::npos; },
                          limit).find(text) != std::string::npos;
    }
    bool err_has(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        return read_until(err, said_err, [&](const std::string& s) { return s.find(text) != std::string::npos; },
                          limit).find(text) != std::string::npos;
    }
};

// A client of `gwups --listen` on loopback: connects, sends, reads what comes.
struct tcp_client {
    int fd = -1;
    std::string got;
    explicit tcp_client(uint16_t port) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) close();
    }
    ~tcp_client() { close(); }
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    bool send(const std::string& text) { return fd >= 0 && ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size()); }
    // Reads until `text` has come or `limit` has passed; true when it came.
    bool wait_for(const std::string& text, std::chrono::milliseconds limit) {
        auto until = clock_type::now() + limit;
        while (got.find(text) == std::string::npos && clock_type::now() < until && fd >= 0) {
            pollfd f{fd, POLLIN, 0};
            if (::poll(&f, 1, 20) <= 0) continue;
            char buf[512];
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, size_t(n));
        }
        return got.find(text) != std::string::npos;
    }
};

// A TCP port on loopback that nobody uses now; 0 where there is no loopback.
uint16_t free_ups_port() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    uint16_t port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

// How COM1 and gwups meet: who opens the line first, and with what.
enum class line_kind { pc_listens, pc_connects, pc_pty, pc_tty };
const char* name_of(line_kind k) {
    switch (k) {
    case line_kind::pc_listens: return "listen:";
    case line_kind::pc_connects: return "tcp:";
    case line_kind::pc_pty: return "pty";
    case line_kind::pc_tty: return "tty:";
    }
    return "";
}

// A PC in real time whose COM1 leads to gwups of `type`; `skip` says why not.
struct host_ups_rig {
    std::unique_ptr<testing::test_pc> t;
    gwups_process ups;
    line_watch com1;
    std::string skip;

    host_ups_rig(line_kind kind, int type) {
        std::string type_arg = std::to_string(type), com1_spec, why;
        uint16_t port = 0;
        if (kind == line_kind::pc_listens || kind == line_kind::pc_connects) {
            port = free_ups_port();
            if (!port) {
                skip = "no loopback TCP here";
                return;
            }
        }
        // gwups first where the PC needs its line to be there.
        if (kind == line_kind::pc_connects || kind == line_kind::pc_tty) {
            std::vector<std::string> args{"--type", type_arg};
            if (kind == line_kind::pc_connects) args.insert(args.end(), {"--listen", std::to_string(port)});
            else args.push_back("--pty");
            if (!ups.start(args, why)) {
                skip = "gwups did not start: " + why;
                return;
            }
            com1_spec = kind == line_kind::pc_connects ? "tcp:127.0.0.1:" + std::to_string(port)
                                                       : "tty:" + ups.first_line;
        } else {
            com1_spec = kind == line_kind::pc_listens ? "listen:" + std::to_string(port) : "pty";
        }
        t = std::make_unique<testing::test_pc>([&](pc_config& c) {
            c.com[0] = com1_spec;
            c.time = time_mode::real_time;
        });
        if (!t->pc().com.errors().empty()) {
            skip = "COM1 " + com1_spec + " cannot be used here: " + t->pc().com.errors();
            return;
        }
        if (kind == line_kind::pc_listens || kind == line_kind::pc_pty) {
            std::vector<std::string> args{"--type", type_arg};
            if (kind == line_kind::pc_listens) args.insert(args.end(), {"--connect", std::to_string(port)});
            else args.insert(args.end(), {"--tty", t->pc().com.pty(0)->path()});
            if (!ups.start(args, why)) {
                skip = "gwups did not start: " + why;
                return;
            }
        }
        testing::write_cnf(*t);
        com1.attach(t->pc().m);
    }
    std::string screen() { return t->pc().screen_text(); }
};

// An 80-character status frame whose sum holds, among the bytes the PC received.
bool has_good_frame(const std::string& received) {
    for (size_t at = 0; at + 80 <= received.size(); ++at) {
        std::string_view f(received.data() + at, 80);
        if (testing::all_hex(f) && testing::frame_sum_ok(f)) return true;
    }
    return false;
}

// Each line kind is a test of its own: one that cannot be used here is skipped
// alone, and the kinds can run at once (each mostly waits on the host clock).
struct every_host_line : ::testing::TestWithParam<line_kind> {};

TEST_P(every_host_line, gwlog_finds_the_ups_and_polls_it) {
    line_kind kind = GetParam();
    host_ups_rig rig(kind, 0);
    if (!rig.skip.empty()) GTEST_SKIP() << rig.skip;
    int status = rig.t->run("wait-prompt 10s\ntype \"gwlog\\r\"\nwait-prompt 60s\n");
    ASSERT_EQ(status, 0) << name_of(kind) << ": " << rig.t->failure() << rig.screen();
    EXPECT_EQ(rig.screen().find("Not a Zolvan TORVALE UPS."), std::string::npos) << name_of(kind);
    EXPECT_NE(rig.screen().find("Monitoring UPS on COM1."), std::string::npos)
        << name_of(kind) << "\n" << rig.screen();
    // It asked for the status frame and the load, and the answers came whole.
    EXPECT_NE(rig.com1.sent_text().find("F\rD 16\r"), std::string::npos) << name_of(kind);
    EXPECT_TRUE(has_good_frame(rig.com1.received_text())) << name_of(kind) << ": "
                                                          << c_escape(rig.com1.received_text());
    std::string log = rig.t->read_file("GRIDWARD/PWR_LOG.TXT");
    EXPECT_NE(log.find("GridWard Started."), std::string::npos) << name_of(kind) << ": " << log;
    EXPECT_GE(rig.t->read_file("GRIDWARD/GW_DAT.TXT").size(), 4u) << name_of(kind);
}

std::string line_name(const ::testing::TestParamInfo<line_kind>& info) {
    switch (info.param) {
    case line_kind::pc_listens: return "pc_listens";
    case line_kind::pc_connects: return "pc_connects";
    case line_kind::pc_pty: return "pc_pty";
    case line_kind::pc_tty: return "pc_tty";
    }
    return "unknown";
}

INSTANTIATE_TEST_SUITE_P(link_host_ups, every_host_line,
                         ::testing::Values(line_kind::pc_listens, line_kind::pc_connects, line_kind::pc_pty,
                                           line_kind::pc_tty),
                         line_name);

TEST(link_host_ups, gwlog_refuses_a_type_1_ups_on_a_host_line) {
    // The type check really talks to gwups: the other command interface is told apart.
    host_ups_rig rig(line_kind::pc_listens, 1);
    if (!rig.skip.empty()) GTEST_SKIP() << rig.skip;
    ASSERT_EQ(rig.t->run("wait-prompt 10s\ntype \"gwlog\\r\"\nwait-prompt 60s\n"
                         "expect-screen \"Not a Zolvan TORVALE UPS.\"\n"),
              0)
        << rig.t->failure() << rig.screen();
}

TEST(link_host_ups, gwups_sends_a_temperature_below_zero_with_its_sign_and_a_sum_that_counts_it) {
    uint16_t port = free_ups_port();
    if (!port) GTEST_SKIP() << "no loopback TCP here";
    gwups_process ups;
    std::string why;
    ASSERT_TRUE(ups.start({"--listen", std::to_string(port)}, why, true)) << why;
    ups.say("temperature -5");
    ups.say("temperature -100");  // beyond what it takes: not understood, -5 stays
    EXPECT_TRUE(ups.err_has("not understood: temperature -100")) << ups.said_err;
    tcp_client c(port);
    ASSERT_GE(c.fd, 0);
    ASSERT_TRUE(c.send("F\r"));
    ASSERT_TRUE(c.wait_for("\r\n>", std::chrono::seconds(10))) << c_escape(c.got);
    size_t at = c.got.find("F\r\n");
    ASSERT_NE(at, std::string::npos) << c_escape(c.got);
    // The frame starts 4 characters into the answer, as the programs read it.
    ASSERT_GE(c.got.size(), at + 4 + 80);
    std::string frame = c.got.substr(at + 4, 80);
    EXPECT_EQ(frame.substr(62, 4), "-005") << frame;
    EXPECT_TRUE(testing::frame_sum_ok(frame)) << frame;
}

// gwups --listen with its console, and a client connected to it.
struct listening_ups {
    uint16_t port = free_ups_port();
    gwups_process ups;
    std::string skip;
    explicit listening_ups(int type) {
        if (!port) {
            skip = "no loopback TCP here";
            return;
        }
        std::string why;
        if (!ups.start({"--type", std::to_string(type), "--listen", std::to_string(port)}, why, true))
            skip = "gwups did not start: " + why;
    }
};

// The frame in a type-0 answer ("F\r\n " and 80 characters) or a type-1 one ("F=").
bool holds_a_frame(const std::string& got) {
    for (size_t at = 0; at + 80 <= got.size(); ++at)
        if (testing::all_hex(std::string_view(got).substr(at, 80)) &&
            testing::frame_sum_ok(std::string_view(got).substr(at, 80)))
            return true;
    return false;
}

TEST(link_host_ups, after_a_flood_from_a_client_that_left_the_next_one_is_answered_at_once) {
    // 6400 bytes take 53 s at 1200 baud: what the first client left is dropped
    // with it, and the second one's status request is answered within a second
    // or so (8 s allowed for a loaded machine).
    for (int type : {0, 1}) {
        listening_ups rig(type);
        if (!rig.skip.empty()) GTEST_SKIP() << rig.skip;
        {
            tcp_client flood(rig.port);
            ASSERT_GE(flood.fd, 0);
            ASSERT_TRUE(rig.ups.err_has(" connected")) << rig.ups.said_err;
            ASSERT_TRUE(flood.send(std::string(6400, 'x')));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }  // gone, without reading a byte
        auto asked = clock_type::now();
        tcp_client next(rig.port);
        ASSERT_GE(next.fd, 0);
        ASSERT_TRUE(next.send("F\r"));
        bool answered = false;
        while (!answered && clock_type::now() - asked < std::chrono::seconds(8)) {
            next.wait_for(std::string(1, '\0'), std::chrono::milliseconds(100));  // what comes meanwhile
            answered = holds_a_frame(next.got);
        }
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - asked);
        EXPECT_TRUE(answered) << "type " << type << " after " << took.count() << " ms: " << c_escape(next.got);
        // The answer is the UPS's to "F" alone, with nothing of the flood before it.
        EXPECT_EQ(next.got.find('x'), std::string::npos) << "type " << type << ": " << c_escape(next.got);
        EXPECT_TRUE(rig.ups.err_has("bytes it sent were dropped")) << rig.ups.said_err;
        size_t connected = 0;
        for (size_t at = rig.ups.said_err.find(" connected"); at != std::string::npos;
             at = rig.ups.said_err.find(" connected", at + 1))
            ++connected;
        EXPECT_EQ(connected, 2u) << rig.ups.said_err;
        EXPECT_NE(rig.ups.said_err.find("gwups: client 127.0.0.1:"), std::string::npos) << rig.ups.said_err;
    }
}

TEST(link_host_ups, a_new_client_finds_the_command_line_afresh) {
    // The first client opens the OFF access code and leaves a command half-typed:
    // the next one has neither.
    listening_ups rig(0);
    if (!rig.skip.empty()) GTEST_SKIP() << rig.skip;
    {
        tcp_client first(rig.port);
        ASSERT_TRUE(first.send("PW853\r"));
        ASSERT_TRUE(first.wait_for("=>", std::chrono::seconds(8))) << c_escape(first.got);
        ASSERT_TRUE(first.send("D 7"));
        ASSERT_TRUE(first.wait_for("D 7", std::chrono::seconds(8))) << c_escape(first.got);
    }
    ASSERT_TRUE(rig.ups.err_has(" gone")) << rig.ups.said_err;
    tcp_client next(rig.port);
    ASSERT_TRUE(next.send("OFF 60\r"));
    EXPECT_TRUE(next.wait_for("ACCESS CODE REQUIRED", std::chrono::seconds(8))) << c_escape(next.got);
    ASSERT_TRUE(next.send("D 16\r"));
    EXPECT_TRUE(next.wait_for("OUTPUT LOAD", std::chrono::seconds(8))) << c_escape(next.got);
    rig.ups.say("status");
    EXPECT_TRUE(rig.ups.out_has("output on,")) << rig.ups.said_out;
}

TEST(link_host_ups, a_status_line_prints_the_ups_state) {
    listening_ups rig(0);
    if (!rig.skip.empty()) GTEST_SKIP() << rig.skip;
    rig.ups.say("status");
    EXPECT_TRUE(rig.ups.out_has("\n")) << rig.ups.said_out;
    EXPECT_NE(rig.ups.said_out.find("mains on, output on, runtime 45 min, load 45 %, temperature 31 C, alarm word "
                                    "0000, no client"),
              std::string::npos)
        << rig.ups.said_out;
    rig.ups.say("mains off");
    rig.ups.say("load 80");
    rig.ups.say("runtime 30");
    rig.ups.say("temperature -5");
    tcp_client c(rig.port);
    ASSERT_TRUE(c.send("PW853\rOFF 2\rPW\r"));
    ASSERT_TRUE(c.wait_for("OUTPUT OFF IN 2 SECONDS", std::chrono::seconds(8))) << c_escape(c.got);
    rig.ups.said_out.clear();
    rig.ups.say("status");
    EXPECT_TRUE(rig.ups.out_has(", client 127.0.0.1:")) << rig.ups.said_out;
    const std::string& line = rig.ups.said_out;
    EXPECT_NE(line.find("mains off, output on (off in "), std::string::npos) << line;
    EXPECT_NE(line.find(" s), runtime 30 min, load 80 %, temperature -5 C, alarm word 0000,"), std::string::npos)
        << line;
    // Once the delay has run out the output is off, and so is its load.
    bool off = false;
    auto until = clock_type::now() + std::chrono::seconds(10);
    while (!off && clock_type::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        rig.ups.said_out.clear();
        rig.ups.say("status");
        off = rig.ups.out_has("mains off, output off, runtime 30 min, load 0 %", std::chrono::milliseconds(500));
    }
    EXPECT_TRUE(off) << rig.ups.said_out;
    rig.ups.say("status now");
    EXPECT_TRUE(rig.ups.err_has("not understood: status now")) << rig.ups.said_err;
}

// A session on each UPS type, each over a line of its own.
struct session_row {
    line_kind kind;
    int type;
    const char* help;  // a line of the UPS's HELP
    const char* name;
};
const session_row session_rows[] = {
    {line_kind::pc_listens, 0, "STATUS FRAME", "type0_pc_listens"},
    {line_kind::pc_pty, 1, "ECHO ON / OFF", "type1_pc_pty"},
};

struct host_ups_session : ::testing::TestWithParam<session_row> {};

TEST_P(host_ups_session, a_gridward_session_talks_to_the_ups_on_a_host_line) {
    session_row r = GetParam();
    host_ups_rig rig(r.kind, r.type);
    if (!rig.skip.empty()) GTEST_SKIP() << rig.skip;
    std::string s = std::string("wait-prompt 10s\ntype \"gridward\\r\"\nwait-screen \"Analyse GW_DAT.TXT\" 60s\n") +
                    open_session + "type \"HELP\\r\"\nwait-screen \"" + r.help + "\" 30s\n";
    ASSERT_EQ(rig.t->run(s), 0) << name_of(r.kind) << " type " << r.type << ": " << rig.t->failure()
                                << rig.screen();
    EXPECT_NE(rig.com1.sent_text().find("HELP\r"), std::string::npos);
}

std::string row_name(const ::testing::TestParamInfo<session_row>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(link_host_ups, host_ups_session, ::testing::ValuesIn(session_rows), row_name);

}  // namespace
}  // namespace pc
