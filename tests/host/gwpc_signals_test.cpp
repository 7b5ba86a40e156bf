// A real gwpc sent SIGTERM, SIGINT or SIGHUP, as a service manager or a user
// stops it: the PC stops at its next wait, with status 0, gwlog's logs whole (no
// record or line torn, whenever the signal came: while gwlog writes, between its
// bells, in its jobs' waits), the trace ending with whole lines, and a terminal
// that the frontend had taken given back as it was.
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>

#include <string>
#include <vector>

#include "common/cnf_record.h"
#include "tests/support/cnf_file.h"
#include "tests/support/gwpc_child.h"
#include "watch/event_log_watch.h"

namespace pc {
namespace {

using namespace std::chrono_literals;
using testing::gwpc_child;
using testing::gwpc_dir;

// GRIDWARD.CNF with records every 2 periods, so gwlog writes often.
void write_frequent_settings(const gwpc_dir& dir) {
    dir.write("C/GRIDWARD/GRIDWARD.CNF", testing::cnf_bytes([](cnf_record& cnf) { cnf.monitor_hours = 2; }));
}

// gwlog resident with alarms that make it log two events an evaluation (the
// misaligned byte, and Low Battery between two bells half a second apart), in
// virtual time for as long as the test lets it run.
constexpr char busy_gwlog[] = R"(wait-prompt
type "gwlog\r"
wait-prompt 30s
ups alarm 0112
wait 100000h
)";

// Every record 41 printable characters, every line 56 bytes of gwlog's. The data
// log may have just been turned into GW_DAT.SAV (every 360 records): then the
// records are counted in both, and each is whole.
void expect_logs_whole(const gwpc_dir& dir, const std::string& why) {
    size_t records = 0;
    for (const char* name : {"GW_DAT.TXT", "GW_DAT.SAV"}) {
        std::string data = dir.read(std::string("C/GRIDWARD/") + name);
        if (data.empty()) continue;
        ASSERT_GE(data.size(), 4u) << why << ": " << name;
        EXPECT_EQ((data.size() - 4) % 41, 0u) << why << ": " << name << " of " << data.size() << " bytes";
        records += (data.size() - 4) / 41;
        for (size_t at = 4; at + 41 <= data.size(); at += 41)
            for (size_t i = 0; i < 41; ++i)
                ASSERT_TRUE(data[at + i] >= ' ' && data[at + i] < 0x7F) << why << ": " << name << " at " << at;
    }
    EXPECT_GT(records, 1u) << why << ": gwlog wrote records";
    std::string log = dir.read("C/GRIDWARD/PWR_LOG.TXT");
    EXPECT_EQ(log.size() % 56, 0u) << why << ": PWR_LOG.TXT of " << log.size() << " bytes";
    EXPECT_GT(log.size(), 56u * 4) << why << ": gwlog logged events";
    for (size_t at = 0; at + 56 <= log.size(); at += 56) {
        watch::logged_event e;
        ASSERT_EQ(log.substr(at + 54, 2), "\r\n") << why << " at " << at;
        ASSERT_TRUE(watch::parse_event_line(log.substr(at, 54), e)) << why << " at " << at;
    }
    std::string trace = dir.read("trace.txt");
    ASSERT_FALSE(trace.empty()) << why;
    EXPECT_EQ(trace.back(), '\n') << why;
}

// Waits until gwlog has written two records and five event lines, however long a
// loaded host takes to boot the PC and start it (at most 20 s).
void wait_for_busy_logs(const gwpc_dir& dir) {
    for (int i = 0; i < 2000; ++i) {
        if (dir.read("C/GRIDWARD/GW_DAT.TXT").size() + dir.read("C/GRIDWARD/GW_DAT.SAV").size() >= 4 + 2 * 41 &&
            dir.read("C/GRIDWARD/PWR_LOG.TXT").size() >= 5 * 56)
            return;
        std::this_thread::sleep_for(10ms);
    }
}

TEST(gwpc_signals, each_stops_the_pc_with_status_0_and_the_logs_whole) {
    // The signal comes some time after gwlog is busy writing, so that it finds the
    // PC at a different point of gwlog's work each time.
    struct row {
        int sig;
        const char* name;
        std::chrono::milliseconds after;
    };
    const row rows[] = {
        {SIGTERM, "SIGTERM", 0ms}, {SIGINT, "SIGINT", 0ms},    {SIGHUP, "SIGHUP", 0ms},
        {SIGTERM, "SIGTERM", 500ms}, {SIGINT, "SIGINT", 900ms}, {SIGHUP, "SIGHUP", 1300ms},
    };
    for (const row& r : rows) {
        std::string why = std::string(r.name) + " " + std::to_string(r.after.count()) + " ms after gwlog was busy";
        gwpc_dir dir;
        write_frequent_settings(dir);
        dir.write("busy.gws", busy_gwlog);
        gwpc_child gwpc(dir, {"--drive", dir.drive(), "--script", "busy.gws", "--trace", "trace.txt"});
        wait_for_busy_logs(dir);
        std::this_thread::sleep_for(r.after);
        gwpc.signal(r.sig);
        EXPECT_EQ(gwpc.wait(20s), 0) << why << "\n" << gwpc.err();
        EXPECT_NE(gwpc.err().find(std::string("gwpc: stopped by ") + r.name + "\n"), std::string::npos)
            << why << "\n" << gwpc.err();
        expect_logs_whole(dir, why);
    }
}

// In real time too, where the PC sleeps between its events: the signal wakes it.
TEST(gwpc_signals, a_sleeping_pc_wakes_for_the_signal) {
    gwpc_dir dir;
    write_frequent_settings(dir);
    gwpc_child gwpc(dir, {"--drive", dir.drive(), "--frontend", "headless", "--time", "real", "--run", "gwlog"});
    // Resident, and then waiting for its next poll.
    for (int i = 0; i < 2000 && dir.read("C/GRIDWARD/PWR_LOG.TXT").find("GridWard Started.") == std::string::npos; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_NE(dir.read("C/GRIDWARD/PWR_LOG.TXT").find("GridWard Started."), std::string::npos) << gwpc.err();
    std::this_thread::sleep_for(500ms);
    auto sent = std::chrono::steady_clock::now();
    gwpc.signal(SIGTERM);
    EXPECT_EQ(gwpc.wait(10s), 0) << gwpc.err();
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 1s);
}

// The terminal frontend's raw mode and alternate screen are undone before gwpc ends.
TEST(gwpc_signals, the_terminal_is_given_back) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    winsize size{25, 80, 0, 0};
    ::ioctl(slave, TIOCSWINSZ, &size);
    termios before{};
    ASSERT_EQ(::tcgetattr(slave, &before), 0);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    std::string shown;
    auto drain = [&] {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(master, buffer, sizeof buffer)) > 0) shown.append(buffer, size_t(n));
    };
    for (int sig : {SIGTERM, SIGHUP}) {
        gwpc_dir dir;
        shown.clear();
        gwpc_child gwpc(dir, {"--drive", dir.drive(), "--frontend", "terminal"}, slave, true);
        for (int i = 0; i < 400 && shown.find("GRIDWARD>") == std::string::npos; ++i) {
            drain();
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_NE(shown.find("GRIDWARD>"), std::string::npos) << strsignal(sig) << ": the prompt on the terminal";
        termios raw{};
        ::tcgetattr(slave, &raw);
        EXPECT_EQ(raw.c_lflag & (ECHO | ICANON), 0u);
        gwpc.signal(sig);
        EXPECT_EQ(gwpc.wait(10s, drain), 0) << strsignal(sig) << "\n" << gwpc.err();
        drain();
        termios after{};
        ASSERT_EQ(::tcgetattr(slave, &after), 0);
        EXPECT_EQ(after.c_lflag, before.c_lflag) << strsignal(sig);
        EXPECT_EQ(after.c_iflag, before.c_iflag) << strsignal(sig);
        EXPECT_TRUE(shown.ends_with("\x1b[?1049l")) << strsignal(sig) << ": the alternate screen left last";
    }
    ::close(master);
    ::close(slave);
}

}  // namespace
}  // namespace pc
