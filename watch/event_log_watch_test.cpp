#include "watch/event_log_watch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace watch {
namespace {

// One line of gwlog's event log: its time stamp, the text in 31 columns, CR LF.
std::string event(const std::string& text) {
    std::string line = "12/24/2026 - 10:00:00, " + text;
    line.resize(23 + 31, ' ');
    return line + "\r\n";
}

struct watch_event_log : ::testing::Test {
    std::string root;
    void SetUp() override {
        char tmpl[] = "/tmp/gw_watch_log_XXXXXX";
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

TEST_F(watch_event_log, a_shutdown_counts_until_the_next_start) {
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

// The lines gwlog appends, told once each as they become whole: from the
// resident's start on, never a line of before it, and none twice when the same
// log is met again.
TEST_F(watch_event_log, each_line_is_told_once_from_the_resident_s_start) {
    pc::dos::drive drive(root);
    std::vector<std::string> told;
    auto watch_of = [&](event_log_watch& w) {
        w.on_event = [&](const logged_event& e) { told.push_back(e.time + " " + e.text); };
    };
    // A log of an earlier run: its lines are not this resident's.
    append(drive, event("GridWard Started.") + event("Inverter On.") + event("GridWard Terminated.") +
                      "a note of the user's\r\n" + event("GridWard Started."));
    event_log_watch w;
    watch_of(w);
    w.start(drive, "\\GRIDWARD\\PWR_LOG.TXT");
    EXPECT_EQ(told, (std::vector<std::string>{"2026-12-24T10:00:00 GridWard Started."}));
    told.clear();
    std::string misc = event("Miscellaneous Alarm (ASR2 = 12)");
    append(drive, misc.substr(0, 40));
    w.look();
    EXPECT_TRUE(told.empty());
    append(drive, misc.substr(40) + "not a line of gwlog's\r\n" + event("Shutdown Activated."));
    w.look();
    EXPECT_EQ(told, (std::vector<std::string>{"2026-12-24T10:00:00 Miscellaneous Alarm (ASR2 = 12)",
                                              "2026-12-24T10:00:00 Shutdown Activated."}));
    EXPECT_TRUE(w.shutdown_logged());
    // The resident goes and a new one starts before the next look: what the old
    // one wrote last is told, then the new one's start, each once.
    told.clear();
    append(drive, event("GridWard Terminated.") + event("GridWard Started."));
    w.start(drive, "\\GRIDWARD\\PWR_LOG.TXT");
    w.look();
    EXPECT_EQ(told, (std::vector<std::string>{"2026-12-24T10:00:00 GridWard Terminated.",
                                              "2026-12-24T10:00:00 GridWard Started."}));
    EXPECT_FALSE(w.shutdown_logged());
    // The last change before the PC stopped, read at the last look.
    told.clear();
    append(drive, event("Inverter Off."));
    w.last_look();
    EXPECT_EQ(told, (std::vector<std::string>{"2026-12-24T10:00:00 Inverter Off."}));

    // A log without a start (deleted, made again by gwlog's next event) is told whole,
    // and a long one is searched from its end.
    ASSERT_EQ(drive.remove("\\GRIDWARD\\PWR_LOG.TXT"), pc::dos::err_none);
    std::string many;
    for (int i = 0; i < 1000; ++i) many += event("Low Battery.");
    append(drive, event("Inverter On."));
    append(drive, many);
    append(drive, event("GridWard Started."));
    for (int i = 0; i < 3; ++i) append(drive, many);  // the start lies pieces of the search back
    append(drive, event("Low AC Out."));
    told.clear();
    event_log_watch fresh;
    watch_of(fresh);
    fresh.start(drive, "\\GRIDWARD\\PWR_LOG.TXT");
    fresh.look();  // a look reads at most 256 KiB
    ASSERT_EQ(told.size(), 3002u);
    EXPECT_EQ(told.front(), "2026-12-24T10:00:00 GridWard Started.");
    EXPECT_EQ(told.back(), "2026-12-24T10:00:00 Low AC Out.");
    ASSERT_EQ(drive.remove("\\GRIDWARD\\PWR_LOG.TXT"), pc::dos::err_none);
    append(drive, event("Inverter On.") + event("Low Battery."));
    told.clear();
    event_log_watch none;
    watch_of(none);
    none.start(drive, "\\GRIDWARD\\PWR_LOG.TXT");
    EXPECT_EQ(told.size(), 2u);
}

TEST(watch_event_lines, gwlog_s_time_stamp_and_text) {
    struct row {
        const char* line;
        bool taken;
        const char *time, *text;
    };
    const row rows[] = {
        {"03/07/1992 - 14:05:09, Inverter On.                   ", true, "1992-03-07T14:05:09", "Inverter On."},
        {"12/31/2099 - 23:59:59, Miscellaneous Alarm (ASR2 = ab)", true, "2099-12-31T23:59:59",
         "Miscellaneous Alarm (ASR2 = ab)"},
        {"03/07/1992 - 14:05:09, ", true, "1992-03-07T14:05:09", ""},
        {"03/07/1992 - 14:05:09,", false, "", ""},
        {"03/07/1992 14:05:09, Inverter On.", false, "", ""},
        {"3/7/1992 - 14:05:09, Inverter On.  ", false, "", ""},
        {"03/07/19x2 - 14:05:09, Inverter On.", false, "", ""},
        {"GridWard Started.", false, "", ""},
    };
    for (const row& r : rows) {
        logged_event e;
        EXPECT_EQ(parse_event_line(r.line, e), r.taken) << r.line;
        if (!r.taken) continue;
        EXPECT_EQ(e.time, r.time) << r.line;
        EXPECT_EQ(e.text, r.text) << r.line;
    }
}

}  // namespace
}  // namespace watch
