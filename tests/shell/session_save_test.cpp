// The session's save form: the transcript under the typed name, a name the
// file system refuses, printing to a printer that is off and printing twice.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/shell/session_fixture.h"
#include "tests/support/device_watch.h"

namespace pc {
namespace {

using namespace session_testing;

// A session with one HELP, then the save form.
const char session_then_form[] = "wait 5s\ntype \"HELP\\r\"\nwait 3s\nkey Esc\nwait-screen \"Save the session\" 5s\n";
// From the Save button back to the name, which is emptied.
const char new_name[] = "key Up End Backspace Backspace Backspace Backspace Backspace Backspace Backspace\n";

// The window's text as the session's trace shows it (a type-0 UPS on COM1).
std::string window_of(const line_watch& com1) {
    std::string sent = com1.sent_text();
    size_t start = std::string("\x08\x03\rPW5173\rPR 79 1\rPW\r").size();
    double from = com1.sent[start].at, to = com1.sent[sent.rfind("PW\r")].at;
    return transcript_of(com1.received_between(from, to));
}

TEST(shell_session_save, a_refused_name_brings_the_form_back_and_another_name_saves) {
    testing::test_pc t([](pc_config& c) { c.video = adapter_kind::cga; });
    line_watch com1;
    com1.attach(t.pc().m);
    std::string s = std::string(start_gridward) + open_session + session_then_form + new_name +
                    "type \"A*B\"\nkey Enter Enter\nwait-screen \"Can't save to that file.\" 3s\nwait 3s\n"
                    "expect-screen \"Save the session\"\n" + new_name +
                    "type \"UPSTALK\"\nkey Enter Enter\nwait 2s\nexpect-no-screen \"Save the session\"\n";
    ASSERT_EQ(t.run(s), 0) << t.failure() << t.pc().screen_text();
    std::string saved = t.read_file("GRIDWARD/UPSTALK.TXT");
    EXPECT_NE(saved.find("STATUS FRAME"), std::string::npos);
    EXPECT_EQ(saved, window_of(com1));
    EXPECT_FALSE(t.exists("GRIDWARD/SESSION.TXT"));
}

TEST(shell_session_save, esc_brings_the_form_back_with_the_name_it_was_shown_with) {
    testing::test_pc t([](pc_config& c) { c.video = adapter_kind::cga; });
    std::string s = std::string(start_gridward) + open_session + session_then_form + new_name +
                    "type \"HALFNAME\"\nexpect-screen \"[HALFNAME ].TXT\"\nkey Esc\nwait 1s\n"
                    "expect-screen \"Save the session\"\nexpect-screen \"[SESSION  ].TXT\"\n"
                    // The cursor is still on the name: on to Save, which saves under that name.
                    "key Enter Enter\nwait 2s\nexpect-no-screen \"Save the session\"\n";
    ASSERT_EQ(t.run(s), 0) << t.failure() << t.pc().screen_text();
    EXPECT_TRUE(t.exists("GRIDWARD/SESSION.TXT"));
    EXPECT_FALSE(t.exists("GRIDWARD/HALFNAME.TXT"));
}

TEST(shell_session_save, a_printer_that_is_off_is_not_ready_without_a_dos_question) {
    testing::test_pc t([](pc_config& c) {
        c.video = adapter_kind::cga;
        c.lpt[0] = "off";
    });
    std::string s = std::string(start_gridward) + open_session + session_then_form +
                    "key Esc\nwait 1s\nexpect-screen \"Save the session\"\n"
                    "key Tab Enter\nwait-screen \"Printer not ready!\" 3s\nexpect-no-screen \"Abort\"\nwait 3s\n"
                    "expect-screen \"Save the session\"\nexpect-no-screen \"Printer not ready!\"\n"
                    "key Tab Enter\nwait 2s\nexpect-no-screen \"Save the session\"\n";
    ASSERT_EQ(t.run(s), 0) << t.failure() << t.pc().screen_text();
    EXPECT_FALSE(t.exists("GRIDWARD/SESSION.TXT")) << "left without saving";
}

TEST(shell_session_save, printing_twice_gives_two_copies_each_ended_by_a_form_feed) {
    std::string printout;
    testing::test_pc t([&](pc_config& c) {
        c.video = adapter_kind::cga;
        printout = c.drive_dir + "/../printer.txt";
        c.lpt[0] = "file:" + printout;
    });
    line_watch com1;
    com1.attach(t.pc().m);
    std::string s = std::string(start_gridward) + open_session + session_then_form +
                    "key Tab Enter\nwait 3s\nkey Enter\nwait 3s\nkey Tab Enter\nwait 2s\n";
    ASSERT_EQ(t.run(s), 0) << t.failure() << t.pc().screen_text();
    std::string window = window_of(com1);
    std::string copy = std::string(1, '\0') + window + "\f";  // the readiness test's NUL, the text, a form feed
    EXPECT_EQ(t.read_file("../printer.txt"), copy + copy);
}

// A printer file the host cannot write at all (/dev/full): the session's print is
// "Printer not ready!" as for a printer that is off, and gwpc tells once why.
TEST(shell_session_save, a_printer_file_the_host_cannot_write_is_not_ready) {
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "this host has no /dev/full";
    testing::test_pc t([](pc_config& c) {
        c.video = adapter_kind::cga;
        c.lpt[0] = "file:/dev/full";
    });
    std::vector<std::string> notices;
    t.pc().notice = [&](const std::string& line) { notices.push_back(line); };
    std::string s = std::string(start_gridward) + open_session + session_then_form +
                    "key Tab Enter\nwait-screen \"Printer not ready!\" 3s\nexpect-no-screen \"Abort\"\nwait 3s\n"
                    "key Enter\nwait-screen \"Printer not ready!\" 3s\nwait 3s\n"
                    "expect-screen \"Save the session\"\nkey Tab Enter\nwait 2s\nexpect-no-screen \"Save the session\"\n";
    ASSERT_EQ(t.run(s), 0) << t.failure() << t.pc().screen_text();
    EXPECT_EQ(notices, std::vector<std::string>{"LPT1: cannot write /dev/full: No space left on device"});
}

// A session saved as CON was drawn over the screen and counted as saved, as AUX it
// went to the UPS: a device's name cannot be saved to, the form stays, and DOS
// never sees the name.
TEST(shell_session_save, a_device_name_cannot_be_saved_to) {
    testing::test_pc t([](pc_config& c) {
        c.video = adapter_kind::cga;
        c.lpt[0] = "file:" + c.drive_dir + "/../printer.txt";
    });
    line_watch com1;
    com1.attach(t.pc().m);
    testing::device_watch watch;
    watch.install(t);
    std::string s = std::string(testing::device_watch::start) + start_gridward + open_session + session_then_form;
    for (const std::string& name : testing::typed_device_names)
        s += std::string("key Up\n") + testing::empty_field + "type \"" + name + "\"\nkey Enter Enter\n" +
             "wait-screen \"Can't save to that file.\" 3s\nwait 3s\nexpect-screen \"Save the session\"\n";
    // Leave without saving.
    s += "key Tab Tab Enter\nwait 2s\nexpect-no-screen \"Save the session\"\n";
    ASSERT_EQ(t.run(s), 0) << t.failure() << t.pc().screen_text();
    EXPECT_EQ(watch.devices(), std::vector<std::string>{});
    EXPECT_EQ(watch.console, "");
    // The UPS heard the session's own last command, and nothing after it.
    std::string sent = com1.sent_text();
    EXPECT_EQ(sent.substr(sent.size() - 3), "PW\r");
    EXPECT_FALSE(t.exists("../printer.txt") && !t.read_file("../printer.txt").empty());
}

}  // namespace
}  // namespace pc
