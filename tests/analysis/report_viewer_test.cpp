// The report viewer: the event log and saved sessions read-only in the text
// window, then kept, printed or deleted.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>

#include "tests/support/device_watch.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

const char viewer_start[] = "wait-prompt\ntype \"gridward\\r\"\nwait-screen \"Analyse GW_DAT.TXT\" 30s\nwait 6s\n";
const char power_log[] = "key Down Down Enter\n";
const char saved_sessions[] = "key Down Down Down Enter\n";

// An event log of `lines` lines as gwlog writes them.
std::string event_log(int lines) {
    std::string s;
    for (int i = 1; i <= lines; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "12/24/2026 - 00:%02d:00, Event number %02d.            \r\n", i % 60, i);
        s += line;
    }
    return s;
}

struct analysis_report_viewer : ::testing::Test {
    std::unique_ptr<testing::test_pc> t;
    void boot(std::function<void(pc_config&)> tweak = {}) {
        t = std::make_unique<testing::test_pc>([tweak](pc_config& c) {
            c.video = adapter_kind::cga;
            if (tweak) tweak(c);
        });
        ::mkdir(t->host("GRIDWARD").c_str(), 0755);
    }
    void run(const std::string& s) { ASSERT_EQ(t->run(s), 0) << t->failure() << t->pc().screen_text(); }
};

TEST_F(analysis_report_viewer, no_event_log_says_empty_and_returns) {
    boot();
    run(std::string(viewer_start) + power_log + "wait-screen \"Power quality log file is empty.\" 3s\nwait 3s\n"
        "expect-no-screen \"Delete PWR_LOG.TXT\"\nkey Enter\nwait-screen \"Power quality log file is empty.\" 3s\n");
}

TEST_F(analysis_report_viewer, a_long_log_opens_at_its_end_and_esc_in_the_choice_does_not_leave_but_delete_does) {
    boot();
    t->write_file("GRIDWARD/PWR_LOG.TXT", event_log(40));
    run(std::string(viewer_start) + power_log + "wait-screen \"Event number 40.\" 3s\nexpect-no-screen \"Event number 24.\"\n"
        "expect-screen \"Event number 26.\"\n"
        // Up and PgUp move toward the start, Ctrl-PgUp to it; typing changes nothing.
        "key PgUp PgUp\nwait 500ms\nexpect-screen \"Event number 10.\"\nkey Ctrl-PgUp\nwait 500ms\n"
        "expect-screen \"Event number 01.\"\ntype \"xyz\"\nkey Del Backspace Enter\nwait 500ms\n"
        "expect-no-screen \"xyz\"\nkey Ctrl-PgDn\nwait 500ms\nexpect-screen \"Event number 40.\"\n"
        "key Esc\nwait-screen \"Delete PWR_LOG.TXT\" 3s\nkey Esc\nwait 1s\nexpect-screen \"Delete PWR_LOG.TXT\"\n"
        "key Tab Tab Enter\nwait 1s\nexpect-no-screen \"Delete PWR_LOG.TXT\"\nexpect-no-screen \"Event number\"\n"
        "key Enter\nwait-screen \"Power quality log file is empty.\" 3s\n");
    EXPECT_FALSE(t->exists("GRIDWARD/PWR_LOG.TXT"));
}

TEST_F(analysis_report_viewer, up_and_down_scroll_a_line_each_and_a_long_last_line_moves_nothing_sideways) {
    boot([](pc_config& c) { c.video = adapter_kind::ega; });
    // A line of 3000 characters, ended by a mark, at the end.
    t->write_file("GRIDWARD/PWR_LOG.TXT", event_log(40) + std::string(2999, '=') + "!\r\n");
    std::string ups;
    for (int i = 0; i < 17; ++i) ups += " Up";
    run(std::string(viewer_start) + power_log +
        // The last 16 rows: events 27 to 40, the long line from column 0, the empty end.
        "wait-screen \"Event number 40.\" 3s\nexpect-screen \"12/24/2026 - 00:27:00, Event number 27.\"\n"
        "expect-no-screen \"Event number 26.\"\nexpect-screen \"=====\"\nexpect-no-screen \"!\"\n"
        "snapshot /tmp/gw_viewer_end.png\n"
        // Each Up one line: seventeen of them show event 10 at the top, 25 at the bottom.
        "key" + ups + "\nwait 500ms\nexpect-screen \"Event number 10.\"\nexpect-no-screen \"Event number 09.\"\n"
        "expect-screen \"Event number 25.\"\nexpect-no-screen \"Event number 26.\"\n"
        "key Down\nwait 500ms\nexpect-no-screen \"Event number 10.\"\nexpect-screen \"Event number 26.\"\n"
        // Right scrolls a column, Left back; nothing else moves sideways.
        "key Right Right\nwait 500ms\nexpect-screen \"24/2026 - 00:11:00\"\nexpect-no-screen \"12/24/2026\"\n"
        "snapshot /tmp/gw_viewer_sideways.png\nkey Left Left\nwait 500ms\nexpect-screen \"12/24/2026 - 00:11:00\"\n"
        "key Ctrl-PgDn\nwait 500ms\nexpect-screen \"12/24/2026 - 00:27:00\"\nexpect-no-screen \"!\"\n"
        "snapshot /tmp/gw_viewer_scrolled.png\n");
}

TEST_F(analysis_report_viewer, a_missing_session_is_not_found_then_an_existing_one_opens_and_is_kept) {
    boot();
    t->write_file("GRIDWARD/NOTES.TXT", ">HELP\r\n F            STATUS FRAME\r\n>");
    run(std::string(viewer_start) + saved_sessions + "wait-screen \"View a saved session\" 3s\nexpect-screen \"SESSION\"\n"
        "key End Backspace Backspace Backspace Backspace Backspace Backspace Backspace\ntype \"NOSUCH\"\n"
        // Past Cancel to View.
        "key Tab Tab Enter\nwait-screen \"File not found.\" 3s\nwait 3s\nexpect-screen \"View a saved session\"\n"
        "key Up Up End Backspace Backspace Backspace Backspace Backspace Backspace\ntype \"NOTES\"\nkey Tab Tab Enter\n"
        "wait-screen \"STATUS FRAME\" 3s\nkey Esc\nwait-screen \"Delete the session file\" 3s\nkey Enter\nwait 1s\n"
        "expect-no-screen \"STATUS FRAME\"\n"
        // The name is offered again.
        "key Enter\nwait-screen \"View a saved session\" 3s\nexpect-screen \"NOTES\"\n"
        // Esc from the name form: back to the menu.
        "key Esc\nwait 1s\nexpect-no-screen \"View a saved session\"\nexpect-no-screen \"STATUS FRAME\"\n");
    EXPECT_TRUE(t->exists("GRIDWARD/NOTES.TXT"));
}

TEST_F(analysis_report_viewer, the_name_takes_eight_characters_and_esc_offers_the_one_of_before) {
    boot();
    t->write_file("GRIDWARD/ABCDEFGH.TXT", "EIGHT\r\n");
    t->write_file("GRIDWARD/BCDEFGHI.TXT", "THE LAST EIGHT\r\n");
    const std::string emptied = "key End Backspace Backspace Backspace Backspace Backspace Backspace Backspace\n";
    run(std::string(viewer_start) + saved_sessions + "wait-screen \"View a saved session\" 3s\n" + emptied +
        // The ninth character is not taken: the name shown is the name opened.
        "type \"ABCDEFGHI\"\nexpect-screen \"[ABCDEFGH ].TXT\"\nkey Tab Tab Enter\nwait-screen \"EIGHT\" 3s\n"
        "expect-no-screen \"THE LAST\"\nkey Esc\nwait-screen \"Delete the session file\" 3s\nkey Enter\nwait 1s\n"
        // Half a new name, then Esc: the next time the name opened last is offered.
        "key Enter\nwait-screen \"View a saved session\" 3s\nexpect-screen \"[ABCDEFGH ].TXT\"\n"
        "key Backspace Backspace Backspace\ntype \"X\"\nexpect-screen \"[ABCDEX   ].TXT\"\nkey Esc\nwait 1s\n"
        "expect-no-screen \"View a saved session\"\nkey Enter\nwait-screen \"View a saved session\" 3s\n"
        "expect-screen \"[ABCDEFGH ].TXT\"\n"
        // And after a name that is not found, Esc still goes back to it.
        + emptied + "type \"NOSUCH\"\nkey Tab Tab Enter\nwait-screen \"File not found.\" 3s\nwait 3s\nkey Esc\nwait 1s\n"
        "key Enter\nwait-screen \"View a saved session\" 3s\nexpect-screen \"[ABCDEFGH ].TXT\"\n");
}

TEST_F(analysis_report_viewer, printing_twice_gives_two_copies_and_a_printer_that_is_off_is_not_ready) {
    struct row {
        const char* lpt1;
        const char* message;  // after the first print
    };
    for (const row& r : {row{"file", nullptr}, row{"off", "Printer not ready!"}, row{"paper-out", "Printer not ready!"}}) {
        std::string printout;
        boot([&](pc_config& c) {
            printout = c.drive_dir + "/../printer.txt";
            c.lpt[0] = std::string(r.lpt1) == "file" ? "file:" + printout : r.lpt1;
        });
        t->write_file("GRIDWARD/PWR_LOG.TXT", event_log(3));
        std::string s = std::string(viewer_start) + power_log + "wait-screen \"Event number 03.\" 3s\nkey Esc\n"
                        "wait-screen \"Delete PWR_LOG.TXT\" 3s\nkey Tab Enter\nwait 1s\n";
        if (r.message) s += std::string("expect-screen \"") + r.message + "\"\nexpect-no-screen \"Abort\"\nwait 3s\n";
        s += "key Enter\nwait 3s\nexpect-screen \"Delete PWR_LOG.TXT\"\nkey Tab Tab Enter\nwait 1s\n"
             "expect-no-screen \"Delete PWR_LOG.TXT\"\n";
        run(s);
        EXPECT_TRUE(t->exists("GRIDWARD/PWR_LOG.TXT")) << r.lpt1 << ": kept";
        if (!r.message) {
            std::string copy = std::string(1, '\0') + event_log(3) + "\f";
            EXPECT_EQ(t->read_file("../printer.txt"), copy + copy);
        }
    }
}

TEST_F(analysis_report_viewer, a_right_click_ends_the_view_and_f1_shows_its_topic) {
    boot([](pc_config& c) {
        c.video = adapter_kind::ega;
        c.mouse = true;
    });
    t->write_file("GRIDWARD/PWR_LOG.TXT", event_log(3));
    run(std::string(viewer_start) + power_log + "wait-screen \"Event number 03.\" 3s\nkey f1\n"
        "wait-screen \"Event-log view\" 3s\nkey Esc\nwait 1s\nexpect-screen \"Event number 03.\"\n"
        "mouse 320 150 right\nwait-screen \"Delete PWR_LOG.TXT\" 3s\n");
}

// A printer file on a disk that fills during the print: the text that did not fit
// is "Printer error!" and no form feed follows; the printer stays in error, so the
// next print is "Printer not ready!"; gwpc tells once what failed.
TEST_F(analysis_report_viewer, a_printer_file_on_a_full_disk_is_a_printer_error) {
    std::string printout;
    boot([&](pc_config& c) {
        printout = c.drive_dir + "/../printer.txt";
        c.lpt[0] = "file:" + printout;
    });
    std::string error;
    ASSERT_TRUE(t->pc().prepare_drive(error)) << error;
    std::vector<std::string> notices;
    t->pc().notice = [&](const std::string& line) { notices.push_back(line); };
    t->write_file("GRIDWARD/PWR_LOG.TXT", event_log(3));
    const std::string before(8191, '.');  // room for the readiness test's NUL, not for the text
    t->write_file("../printer.txt", before);
    {
        testing::file_size_limit full(8192);
        run(std::string(viewer_start) + power_log + "wait-screen \"Event number 03.\" 3s\nkey Esc\n"
            "wait-screen \"Delete PWR_LOG.TXT\" 3s\nkey Tab Enter\nwait-screen \"Printer error!\" 3s\n"
            "expect-no-screen \"Abort\"\nwait 3s\nkey Enter\nwait-screen \"Printer not ready!\" 3s\nwait 3s\n"
            "expect-screen \"Delete PWR_LOG.TXT\"\nkey Tab Tab Enter\nwait 1s\n");
    }
    EXPECT_EQ(t->read_file("../printer.txt"), before + std::string(1, '\0'));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "LPT1: cannot write " + printout + ": File too large");
}

// CON as a session name would read the keyboard into the view, AUX the UPS's line:
// no device is a saved session, each is not found, and DOS never sees the name.
TEST_F(analysis_report_viewer, a_device_name_is_not_found) {
    testing::device_watch watch;
    boot();
    watch.install(*t);
    watch.watch_lines(t->pc().m);
    std::string s = std::string(testing::device_watch::start) + viewer_start + saved_sessions +
                    "wait-screen \"View a saved session\" 3s\n";
    for (const std::string& name : testing::typed_device_names)
        // From View back to the name; past Cancel to View.
        s += std::string(testing::empty_field) + "type \"" + name + "\"\nkey Tab Tab Enter\n" +
             "wait-screen \"File not found.\" 3s\nwait 3s\nexpect-screen \"View a saved session\"\nkey Up Up\n";
    s += "key Esc\nwait 1s\nexpect-no-screen \"View a saved session\"\n";
    run(s);
    EXPECT_EQ(watch.devices(), std::vector<std::string>{});
    EXPECT_EQ(watch.console, "");
    EXPECT_EQ(watch.sent, std::vector<std::string>{});
}

}  // namespace
}  // namespace pc
