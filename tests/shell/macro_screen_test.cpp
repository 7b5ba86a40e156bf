// The shutdown macro screen: save, load and the name checks.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/device_watch.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

const char open_macro[] = "wait-prompt\ntype \"gridward\\r\"\nwait-screen \"Analyse GW_DAT.TXT\" 30s\nwait 6s\n"
                          "key Right Right Down Down Enter\nwait 1s\n";

TEST(shell_macro_screen, a_saved_macro_is_its_text_and_a_nul_and_loads_back) {
    testing::test_pc t([](pc_config& c) { c.video = adapter_kind::cga; });
    // Text, name, Save (field 4); then the name again and Load (field 3).
    std::string s = std::string(open_macro) +
                    "type \"^[EXIT^M\"\nkey Tab\ntype \"SHUTDOWN\"\nkey Tab Tab Tab Enter\nwait 1s\n"
                    // The cursor stays on Save: round to the name, then Load.
                    "expect-no-screen \"^[EXIT^M\"\nkey Tab Tab\ntype \"SHUTDOWN\"\nkey Tab Tab Enter\nwait 1s\n"
                    "expect-screen \"^[EXIT^M\"\n";
    ASSERT_EQ(t.run(s), 0) << t.failure() << t.pc().screen_text();
    EXPECT_EQ(t.read_file("GRIDWARD/SHUTDOWN.GWM"), std::string("^[EXIT^M\0", 9));
}

TEST(shell_macro_screen, the_name_takes_eight_characters_and_a_long_macro_shows_its_start) {
    testing::test_pc t([](pc_config& c) { c.video = adapter_kind::cga; });
    ::mkdir(t.host("GRIDWARD").c_str(), 0755);
    // 100 characters: wider than the field's 64 cells.
    std::string long_macro = "BEGIN" + std::string(90, 'x') + "LAST!";
    t.write_file("GRIDWARD/LONG.GWM", long_macro + std::string(1, '\0'));
    // SHUTDOWN1 and SHUTDOWN2 are both SHUTDOWN: the ninth character is not taken.
    std::string s = std::string(open_macro) +
                    "type \"one\"\nkey Tab\ntype \"SHUTDOWN1\"\nexpect-screen \"[SHUTDOWN ].GWM\"\n"
                    "key Tab Tab Tab Enter\nwait 1s\n"
                    "key Tab Tab\ntype \"LONG\"\nkey Tab Tab Enter\nwait 1s\n"
                    "expect-screen \"[BEGINxxx\"\nexpect-no-screen \"LAST!\"\n"
                    // On the field, the end comes into view with the editing place.
                    "key Tab Tab\nwait 1s\nexpect-screen \"LAST!\"\n";
    ASSERT_EQ(t.run(s), 0) << t.failure() << t.pc().screen_text();
    EXPECT_EQ(t.read_file("GRIDWARD/SHUTDOWN.GWM"), std::string("one\0", 4));
    EXPECT_FALSE(t.exists("GRIDWARD/SHUTDOWN1.GWM"));
}

TEST(shell_macro_screen, esc_leaves_without_writing_and_the_screen_opens_empty_again) {
    testing::test_pc t([](pc_config& c) { c.video = adapter_kind::cga; });
    std::string s = std::string(open_macro) + "type \"^[EXIT^M\"\nkey Tab\ntype \"SHUTDOWN\"\nkey Esc\nwait 1s\n"
                    "expect-no-screen \"Keys typed at shutdown\"\nkey Enter\nwait-screen \"Keys typed at shutdown\" 5s\n"
                    "expect-no-screen \"^[EXIT^M\"\nexpect-screen \"[         ].GWM\"\n";
    ASSERT_EQ(t.run(s), 0) << t.failure() << t.pc().screen_text();
    EXPECT_FALSE(t.exists("GRIDWARD/SHUTDOWN.GWM"));
}

TEST(shell_macro_screen, refused_names_and_missing_files_say_why) {
    struct row {
        const char* name;
        const char* button_keys;  // from the name field to the button, then Enter
        const char* message;
    };
    const row rows[] = {
        {"SHUT.GWM", "key Tab Tab Tab Enter\n", "Invalid file name."},
        {"", "key Tab Tab Tab Enter\n", "File name required."},
        {"NOSUCH", "key Tab Tab Enter\n", "C:\\\\GRIDWARD\\\\NOSUCH.GWM"},
    };
    for (const row& r : rows) {
        testing::test_pc t([](pc_config& c) { c.video = adapter_kind::cga; });
        std::string s = std::string(open_macro) + "key Tab\n" + (*r.name ? std::string("type \"") + r.name + "\"\n" : "") +
                        r.button_keys + "wait-screen \"" + r.message + "\" 5s\n";
        ASSERT_EQ(t.run(s), 0) << r.name << ": " << t.failure() << t.pc().screen_text();
    }
}

// AUX or LPT1 as a macro file would send the macro to the UPS or the printer, CON
// to the screen: a device's name is refused as an invalid file name, for saving
// and for loading, and DOS never sees it.
TEST(shell_macro_screen, a_device_name_is_an_invalid_file_name) {
    testing::test_pc t([&](pc_config& c) {
        c.video = adapter_kind::cga;
        c.lpt[0] = "file:" + c.drive_dir + "/../printer.txt";
    });
    testing::device_watch watch;
    watch.install(t);
    watch.watch_lines(t.pc().m);
    std::string s = std::string(testing::device_watch::start) + open_macro + "type \"^[EXIT^M\"\nkey Tab\n";
    for (const std::string& name : testing::typed_device_names) {
        // From the name to Save, and from Save round to the name; the same for Load.
        s += std::string(testing::empty_field) + "type \"" + name + "\"\nkey Tab Tab Tab Enter\n" +
             "wait-screen \"Invalid file name.\" 3s\nwait 3s\nkey Tab Tab Tab Tab Enter\n" +
             "wait-screen \"Invalid file name.\" 3s\nwait 3s\nkey Tab Tab Tab\n";
    }
    // The text and the name are kept: nothing was saved.
    s += "expect-screen \"[^[EXIT^M\"\nexpect-screen \"[Aux.Pcx\"\n";
    ASSERT_EQ(t.run(s), 0) << t.failure() << t.pc().screen_text();
    EXPECT_EQ(watch.devices(), std::vector<std::string>{});
    EXPECT_EQ(watch.console, "");
    EXPECT_EQ(watch.sent, std::vector<std::string>{});
    EXPECT_FALSE(t.exists("../printer.txt") && !t.read_file("../printer.txt").empty());
}

}  // namespace
}  // namespace pc
