// gwlog against what the outside throws at it: Ctrl-C while it starts, a
// read-only drive, midnight during its message line, a full disk, line noise.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/cnf_record.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

constexpr std::time_t test_boot_clock = 1798070400;  // 2026-12-24 00:00, the test PC's boot clock

struct resident_rig {
    std::unique_ptr<testing::test_pc> t;
    void boot(std::function<void(cnf_record&)> cnf_tweak = {}, std::function<void(pc_config&)> pc_tweak = {}) {
        t = std::make_unique<testing::test_pc>(pc_tweak);
        ::mkdir(t->host("GRIDWARD").c_str(), 0755);
        cnf_record cnf;
        cnf_set_defaults(cnf);
        if (cnf_tweak) cnf_tweak(cnf);
        uint8_t bytes[cnf_file_size];
        cnf_encode(cnf, bytes);
        t->write_file("GRIDWARD/GRIDWARD.CNF", std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
    }
    std::string log() { return t->exists("GRIDWARD/PWR_LOG.TXT") ? t->read_file("GRIDWARD/PWR_LOG.TXT") : ""; }
    std::string data() { return t->exists("GRIDWARD/GW_DAT.TXT") ? t->read_file("GRIDWARD/GW_DAT.TXT") : ""; }
};

const char install_gwlog[] = "wait-prompt\ntype \"gwlog\\r\"\nwait-prompt 30s\n";
// The PC still answers at its prompt.
const char alive[] = "type \"cls\\r\"\nwait-prompt 10s\ntype \"ver\\r\"\nwait-prompt 10s\nexpect-screen \"Version 5.00\"\n";

TEST(resident_robust, ctrl_c_or_ctrl_break_while_it_starts_does_not_end_it_with_its_hooks_standing) {
    struct row {
        const char* after;  // from the Enter that starts it
        const char* key;
    };
    const row rows[] = {{"20ms", "ctrl-c"},    {"200ms", "ctrl-c"},  {"1s", "ctrl-c"},  {"2s", "ctrl-c"},
                        {"3s", "ctrl-c"},      {"20ms", "ctrl-break"}, {"1s", "ctrl-break"},
                        {"2500ms", "ctrl-break"}};
    for (const row& r : rows) {
        resident_rig rig;
        rig.boot();
        std::string s = std::string("wait-prompt\ntype \"gwlog\\r\"\nwait ") + r.after + "\nkey " + r.key +
                        "\nwait-prompt 30s\n" + alive +
                        "type \"gwlog\\r\"\nwait-prompt 10s\nexpect-screen \"already resident\"\nwait 30s\n" + alive;
        ASSERT_EQ(rig.t->run(s), 0) << r.key << " after " << r.after << ": " << rig.t->failure() << "\n"
                                    << rig.t->pc().screen_text();
        EXPECT_NE(rig.log().find("GridWard Started."), std::string::npos) << r.key << " after " << r.after;
    }
}

TEST(resident_robust, on_a_read_only_drive_it_starts_says_what_it_cannot_write_and_still_shuts_down) {
    resident_rig rig;
    rig.boot({}, [](pc_config& c) { c.read_only = true; });
    std::string s = std::string(install_gwlog) + "expect-no-screen \"Configuration file missing\"\n"
                    "expect-screen \"Monitoring time is 8 hours.\"\n"
                    "expect-screen \"Cannot write C:\\\\GRIDWARD\\\\PWR_LOG.TXT:\"\n"
                    "expect-screen \"Cannot write C:\\\\GRIDWARD\\\\GW_DAT.TXT:\"\n"
                    "expect-no-screen \"Abort, Retry, Fail?\"\nwait 40s\n" + alive +
                    "ups runtime 3\nups mains off\nwait-screen \"UPS will shutdown\" 60s\nwait-prompt 10s\n" + alive;
    ASSERT_EQ(rig.t->run(s), 0) << rig.t->failure() << "\n" << rig.t->pc().screen_text();
    EXPECT_EQ(rig.t->pc().k.last_exit_code() & 0xFF, 0);
    EXPECT_FALSE(rig.t->exists("GRIDWARD/PWR_LOG.TXT"));
}

TEST(resident_robust, the_message_line_wait_survives_midnight) {
    // The UPS goes away a minute before midnight: the message line comes every
    // period, 3 s of every 10; one of these start times puts one across midnight.
    for (int shift = 0; shift < 10; ++shift) {
        resident_rig rig;
        rig.boot({}, [shift](pc_config& c) { c.boot_clock = test_boot_clock - 90 + shift; });
        std::string s = std::string(install_gwlog) + "wait 5s\nups cable off\nwait 2m\n" + alive;
        ASSERT_EQ(rig.t->run(s), 0) << "shift " << shift << ": " << rig.t->failure();
        std::string log = rig.log();
        EXPECT_NE(log.find("12/24/2026 - 00:00"), std::string::npos) << shift << "\n" << log;
    }
}

// A host file-size limit stands in for a full disk: DOS writes what fits.
struct file_size_limit {
    rlimit old{};
    void (*old_handler)(int) = nullptr;
    explicit file_size_limit(rlim_t bytes) {
        old_handler = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit now = old;
        now.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &now);
    }
    ~file_size_limit() {
        ::setrlimit(RLIMIT_FSIZE, &old);
        ::signal(SIGXFSZ, old_handler);
    }
};

TEST(resident_robust, a_full_disk_leaves_whole_event_lines_and_whole_data_records) {
    // With a note of the user's before the log's lines, too: a short write is cut
    // back to where it began, and the note stays.
    for (std::string note : {std::string(), std::string("Site A, rack 3, UPS serial 4711\r\n")}) {
        resident_rig rig;
        // Alarm byte 01h: an event every evaluation, a record every 20 s.
        rig.boot([](cnf_record& c) { c.monitor_hours = 2; });
        if (!note.empty()) rig.t->write_file("GRIDWARD/PWR_LOG.TXT", note);
        const long limit = 4 + 41 * 6 + 20;  // 270: inside the 7th record and the 5th line
        std::unique_ptr<file_size_limit> full;
        // Set once the drive is ready: booting writes larger files.
        rig.t->add_program("FULL", [&](int, char**) {
            full = std::make_unique<file_size_limit>(limit);
            return 0;
        });
        ASSERT_EQ(rig.t->run(std::string("ups alarm 0001\nwait-prompt\ntype \"full\\r\"\n") + install_gwlog + "wait 3m\n" +
                             alive),
                  0)
            << rig.t->failure();
        full.reset();
        std::string log = rig.log(), data = rig.data();
        EXPECT_EQ(log.substr(0, note.size()), note);
        EXPECT_EQ(log.size(), note.size() + 4u * 56) << note;
        EXPECT_EQ(data.size(), 4u + 6 * 41);
        for (size_t at = note.size(); at + 56 <= log.size(); at += 56) EXPECT_EQ(log.substr(at + 54, 2), "\r\n") << at;
    }
}

TEST(resident_robust, what_a_log_held_before_stays_as_it_was_and_the_new_lines_follow_it) {
    // The event log is appended to and never rewritten: a note of the user's, a
    // line of another length before whole ones, a Ctrl-Z an editor left at the
    // end all stay, byte for byte, with gwlog's lines after them.
    const std::string started = "12/23/2026 - 18:00:00, GridWard Started.              \r\n";
    const std::string retry = "12/23/2026 - 18:05:10, Communications Retry.          \r\n";
    struct row {
        const char* what;
        std::string before;
    };
    const row rows[] = {
        {"a note of 33 bytes", "Site A, rack 3, UPS serial 4711\r\n"},
        {"a note of 16 bytes before two events", "Site B, rack 7\r\n" + started + retry},
        {"a Ctrl-Z at the end", started + retry + "\x1A"},
    };
    for (const row& r : rows) {
        resident_rig rig;
        rig.boot();
        rig.t->write_file("GRIDWARD/PWR_LOG.TXT", r.before);
        ASSERT_EQ(rig.t->run(std::string(install_gwlog) + "wait 15s\nups mains off\nwait 25s\n"), 0)
            << r.what << ": " << rig.t->failure();
        std::string log = rig.log();
        ASSERT_GE(log.size(), r.before.size()) << r.what;
        EXPECT_EQ(log.substr(0, r.before.size()), r.before) << r.what;
        std::string added = log.substr(r.before.size());
        ASSERT_EQ(added.size(), 2u * 56) << r.what << ": " << added;
        EXPECT_EQ(added.substr(23, 33), "GridWard Started.              \r\n") << r.what;
        EXPECT_EQ(added.substr(56 + 23, 33), "Inverter On.                   \r\n") << r.what;
    }
}

TEST(resident_robust, bytes_found_at_the_end_of_the_data_log_stay_and_the_next_record_follows_them) {
    resident_rig rig;
    rig.boot([](cnf_record& c) { c.monitor_hours = 2; });
    std::string before;
    rig.t->add_program("SPLICE", [&](int, char**) {
        before = rig.data() + "not a record";
        rig.t->write_file("GRIDWARD/GW_DAT.TXT", before);
        return 0;
    });
    ASSERT_EQ(rig.t->run(std::string(install_gwlog) + "wait 30s\ntype \"splice\\r\"\nwait-prompt\nwait 45s\n"), 0)
        << rig.t->failure();
    std::string data = rig.data();
    ASSERT_GE(before.size(), 4u + 41 + 12);
    ASSERT_GE(data.size(), before.size());
    EXPECT_EQ(data.substr(0, before.size()), before);
    std::string added = data.substr(before.size());
    EXPECT_EQ(added.size() % 41, 0u) << added;
    EXPECT_GE(added.size() / 41, 2u) << added;
}

TEST(resident_robust, after_an_xoff_from_noise_polling_resumes_and_a_mains_failure_is_handled) {
    resident_rig rig;
    rig.boot([](cnf_record& c) { c.runtime_threshold = 4; });
    // Noise while the mains fails: once it stops, within a period and one failed
    // poll, the monitor hears the UPS again and the shutdown follows.
    std::string at_resume;
    rig.t->add_program("MARK", [&](int, char**) {
        at_resume = rig.log();
        return 0;
    });
    // Before, one XOFF out of the noise held every later poll for good.
    std::string s = std::string("ups runtime 120\n") + install_gwlog +
                    "wait 10s\nups noise 10\nwait 10m\nups mains off\nwait 20m\nups noise off\nwait 14s\n"
                    "type \"mark\\r\"\nwait-prompt 10s\nups runtime 3\nwait 1m\n";
    ASSERT_EQ(rig.t->run(s), 0) << rig.t->failure();
    EXPECT_NE(at_resume.find("Inverter On."), std::string::npos) << at_resume;
    EXPECT_NE(rig.log().find("Shutdown Activated."), std::string::npos) << rig.log();
}

TEST(resident_robust, a_mains_failure_during_light_noise_is_logged_during_the_noise) {
    resident_rig rig;
    rig.boot();
    ASSERT_EQ(rig.t->run(std::string(install_gwlog) + "ups noise 1\nwait 5m\nups mains off\nwait 5m\n"), 0)
        << rig.t->failure();
    EXPECT_NE(rig.log().find("Inverter On."), std::string::npos) << rig.log();
}

}  // namespace
}  // namespace pc
