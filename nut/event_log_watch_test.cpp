#include "nut/event_log_watch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

namespace nut {
namespace {

// One line of gwlog's event log: its time stamp, the text in 31 columns, CR LF.
std::string event(const std::string& text) {
    std::string line = "12/24/2026 - 10:00:00, " + text;
    line.resize(23 + 31, ' ');
    return line + "\r\n";
}

struct nut_event_log : ::testing::Test {
    std::string root;
    void SetUp() override {
        char tmpl[] = "/tmp/gw_nut_log_XXXXXX";
        root = ::mkdtemp(tmpl);
        ::mkdir((root + "/GRIDWARD").c_str(), 0755);
    }
    void TearDown() override {
        ::unlink((root + "/GRIDWARD/PWR_LOG.TXT").c_str());
        ::rmdir((root + "/GRIDWARD").c_str());
        ::rmdir(root.c_str());
    }
    void append(const std::string& bytes) {
        std::ofstream(root + "/GRIDWARD/PWR_LOG.TXT", std::ios::binary | std::ios::app) << bytes;
    }
};

TEST_F(nut_event_log, a_shutdown_counts_until_the_next_start) {
    pc::dos::drive drive(root);
    event_log_watch w;
    w.start(drive, "\\GRIDWARD\\PWR_LOG.TXT");  // no log yet
    EXPECT_FALSE(w.shutdown_logged());
    append(event("GridWard Started.") + event("Inverter On."));
    w.look();
    EXPECT_FALSE(w.shutdown_logged());
    // A line seen in two pieces counts once it is whole.
    std::string shutdown = event("Shutdown Activated.");
    append(shutdown.substr(0, 30));
    w.look();
    EXPECT_FALSE(w.shutdown_logged());
    append(shutdown.substr(30));
    w.look();
    EXPECT_TRUE(w.shutdown_logged());
    append(event("Low Battery."));
    w.look();
    EXPECT_TRUE(w.shutdown_logged());
    // gridward deletes the log, and gwlog makes it again: what was learnt stays.
    ::unlink((root + "/GRIDWARD/PWR_LOG.TXT").c_str());
    w.look();
    append(event("Low Battery."));
    w.look();
    EXPECT_TRUE(w.shutdown_logged());
    append(event("GridWard Terminated.") + event("GridWard Started."));
    w.look();
    EXPECT_FALSE(w.shutdown_logged());

    // Met afresh, the whole log is read: the last start after the last shutdown.
    event_log_watch again;
    again.start(drive, "\\GRIDWARD\\PWR_LOG.TXT");
    EXPECT_FALSE(again.shutdown_logged());
    append(event("Shutdown Activated.") + std::string(500, 'x') + "\r\n");  // a line no gwlog writes
    again.look();
    EXPECT_TRUE(again.shutdown_logged());
    // A shutdown text elsewhere in a line is not gwlog's.
    event_log_watch third;
    append(event("GridWard Started.") + "Shutdown Activated.            \r\n");
    third.start(drive, "\\GRIDWARD\\PWR_LOG.TXT");
    EXPECT_FALSE(third.shutdown_logged());
}

}  // namespace
}  // namespace nut
