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

namespace pc {
namespace {

using namespace session_testing;
using clock_type = std::chrono::steady_clock;

// The gwups binary beside gwpc in the build tree (GWUPS names another one).
std::string gwups_path() {
    if (const char* p = std::getenv("GWUPS")) return p;
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    std::string dir(self, size_t(n));
    dir = dir.substr(0, dir.rfind('/'));  // .../tests
    return dir.substr(0, dir.rfind('/')) + "/gwups";
}

// gwups as a child process: its first line of output (the pty's path, or where
// it waits), ended when the test is done.
struct gwups_process {
    pid_t pid = -1;
    int out = -1;
    std::string first_line;

    // False with the reason when it could not start or said nothing within 10 s.
    bool start(const std::vector<std::string>& args, std::string& why) {
        std::string path = gwups_path();
        if (::access(path.c_str(), X_OK) != 0) {
            why = "no gwups at " + path;
            return false;
        }
        std::vector<std::string> all{path};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        int p[2];
        if (::pipe2(p, O_CLOEXEC) != 0) {  // dup2 gives the child its own, open
            why = "no pipe";
            return false;
        }
        pid = ::fork();
        if (pid == 0) {
            int null = ::open("/dev/null", O_RDONLY);
            ::dup2(null, 0);
            ::dup2(p[1], 1);
            ::close(p[0]);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(p[1]);
        out = p[0];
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
        if (out >= 0) ::close(out);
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
