// The shutdown macro screen: save, load and the name checks.
#include <gtest/gtest.h>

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

TEST(shell_macro_screen, refused_names_and_missing_files_say_why) {
    struct row {
        const char* name;
        const char* button_keys;  // from the name field to the button, then Enter
        const char* message;
    };
    const row rows[] = {
        {"SHUTDOWN.GWM", "key Tab Tab Tab Enter\n", "Invalid file name."},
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

}  // namespace
}  // namespace pc
