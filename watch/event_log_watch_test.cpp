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
    // As gwlog appends, through the drive: the watch reads when the PC has changed
    // something on it.
    void append(pc::dos::drive& d, const std::string& bytes) {
        pc::dos::drive::file f;
        if (d.open("\\GRIDWARD\\PWR_LOG.TXT", pc::dos::file_access::write, f) != pc::dos::err_none) {
            ASSERT_EQ(d.create("\\GRIDWARD\\PWR_LOG.TXT", 0, f), pc::dos::err_none);
        }
        int64_t at = 0;
        d.seek(f, 0, pc::dos::seek_from::end, at);
        uint16_t done = 0;
        ASSERT_EQ(d.write(f, reinterpret_cast<const uint8_t*>(bytes.data()), uint16_t(bytes.size()), done),
                  pc::dos::err_none);
        d.close(f);
    }
};

TEST_F(nut_event_log, a_shutdown_counts_until_the_next_start) {
    pc::dos::drive drive(root);
    event_log_watch w;
    w.start(drive, "\\GRIDWARD\\PWR_LOG.TXT");  // no log yet
    EXPECT_FALSE(w.shutdown_logged());
    append(drive, event("GridWard Started.") + event("Inverter On."));
    w.look();
    EXPECT_FALSE(w.shutdown_logged());
    // A line seen in two pieces counts once it is whole.
    std::string shutdown = event("Shutdown Activated.");
    append(drive, shutdown.substr(0, 30));
    w.look();
    EXPECT_FALSE(w.shutdown_logged());
    append(drive, shutdown.substr(30));
    w.look();
    EXPECT_TRUE(w.shutdown_logged());
    append(drive, event("Low Battery."));
    w.look();
    EXPECT_TRUE(w.shutdown_logged());
    // gridward deletes the log, and gwlog makes it again: what was learnt stays.
    ASSERT_EQ(drive.remove("\\GRIDWARD\\PWR_LOG.TXT"), pc::dos::err_none);
    w.look();
    append(drive, event("Low Battery."));
    w.look();
    EXPECT_TRUE(w.shutdown_logged());
    append(drive, event("GridWard Terminated.") + event("GridWard Started."));
    w.look();
    EXPECT_FALSE(w.shutdown_logged());

    // Nothing changed on the drive: nothing is read (a host's own edit is not the PC's).
    w.look();  // the look after a change reads once more
    std::ofstream(root + "/GRIDWARD/PWR_LOG.TXT", std::ios::binary | std::ios::app) << event("Shutdown Activated.");
    w.look();
    w.look();
    EXPECT_FALSE(w.shutdown_logged());
    append(drive, event("Inverter Off."));
    w.look();
    EXPECT_TRUE(w.shutdown_logged());  // read with what the PC appended
    append(drive, event("GridWard Started."));
    w.look();
    EXPECT_FALSE(w.shutdown_logged());

    // Met afresh, the whole log is read: the last start after the last shutdown.
    event_log_watch again;
    again.start(drive, "\\GRIDWARD\\PWR_LOG.TXT");
    EXPECT_FALSE(again.shutdown_logged());
    append(drive, event("Shutdown Activated.") + std::string(500, 'x') + "\r\n");  // a line no gwlog writes
    again.look();
    EXPECT_TRUE(again.shutdown_logged());
    // A shutdown text elsewhere in a line is not gwlog's.
    event_log_watch third;
    append(drive, event("GridWard Started.") + "Shutdown Activated.            \r\n");
    third.start(drive, "\\GRIDWARD\\PWR_LOG.TXT");
    EXPECT_FALSE(third.shutdown_logged());
}

}  // namespace
}  // namespace nut
