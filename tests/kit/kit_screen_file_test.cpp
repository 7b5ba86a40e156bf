// The screen file: opening by version, loading screens by name, and the ways
// either fails.
#include <string>

#include "pc/kit/kit_screen_file.h"
#include "tests/kit/kit_fixture.h"

namespace pc::testing {
namespace {

const char* const screen_file_text =
    "CSVER 3.2\n"
    "# the exit confirmation\n"
    "screen exit_screen\n"
    "window 9 25 3 30\n"
    "colors 1F 1E 4F 1F 4F\n"
    "border bd_box\n"
    "explode exp_std\n"
    "mouse sedmou_Click\n"
    "text 0 2 \"Leave GridWard \\\"now\\\"?\"\n"
    "button 2 4 1 \" Yes \"\n"
    "button 2 14 2 \" No \"\n"
    "end\n"
    "screen about_gridward\n"
    "window 2 2 1 10\n"
    "display 0 0 8 \"GridWard\"\n"
    "end\n"
    "screen broken\n"
    "window 2 2 x 10\n"
    "end\n"
    "screen unended\n"
    "window 2 2 1 10\n";

TEST(kit_screen_file, fails_without_the_file_its_version_or_the_screen) {
    kit_pc k;
    k.t.write_file("GOOD.SCR", screen_file_text);
    k.t.write_file("OLD.SCR", std::string("CSVER 3.1\n") + (screen_file_text + 10));
    bool before_enabling = true, missing = true, old = true, good = false;
    bool absent = true, broken = true, unended = true, about = false;
    k.run([&] {
        before_enabling = kit_screen_file_open("C:\\GOOD.SCR", "CSVER 3.2") != nullptr;
        kit_enable_screen_files();
        missing = kit_screen_file_open("C:\\NONE.SCR", "CSVER 3.2") != nullptr;
        old = kit_screen_file_open("C:\\OLD.SCR", "CSVER 3.2") != nullptr;
        kit_screen_file* f = kit_screen_file_open("C:\\GOOD.SCR", "CSVER 3.2");
        good = f != nullptr;
        if (!f) return;
        absent = kit_screen_load(f, "menu") != nullptr;
        broken = kit_screen_load(f, "broken") != nullptr;
        unended = kit_screen_load(f, "unended") != nullptr;
        about = kit_screen_load(f, "about_gridward") != nullptr;
        kit_screen_file_close(f);
    });
    EXPECT_FALSE(before_enabling);
    EXPECT_FALSE(missing);
    EXPECT_FALSE(old);
    EXPECT_TRUE(good);
    EXPECT_FALSE(absent);
    EXPECT_FALSE(broken);
    EXPECT_FALSE(unended);
    EXPECT_TRUE(about);
}

TEST(kit_screen_file, a_loaded_screen_shows_and_runs_as_its_statements_say) {
    kit_pc k;
    k.t.write_file("GOOD.SCR", screen_file_text);
    std::string screen;
    int code = -99, fields = -1;
    k.run(
        [&] {
            kit_enable_screen_files();
            kit_screen_file* f = kit_screen_file_open("C:\\GOOD.SCR", "CSVER 3.2");
            ASSERT_NE(f, nullptr);
            kit_window* w = kit_screen_load(f, "exit_screen");
            kit_window* about = kit_screen_load(f, "about_gridward");
            kit_screen_file_close(f);
            ASSERT_NE(w, nullptr);
            fields = kit_field_count(w);
            kit_window_paint(w, KIT_PAINT_ALL);
            kit_window_paint(about, KIT_PAINT_ALL);
            screen = k.screen();
            kit_window_destroy(about);
            code = kit_window_run(w);
            kit_window_destroy(w);
        },
        "wait 1s\nkey tab 0x4605\nwait 1s\n");
    EXPECT_EQ(fields, 2);
    // 30 columns inside the border.
    EXPECT_NE(screen.find("│  Leave GridWard \"now\"?" + std::string(7, ' ') + "│"), std::string::npos) << screen;
    EXPECT_NE(screen.find("│    " " Yes " "     " " No " + std::string(12, ' ') + "│"), std::string::npos);
    EXPECT_NE(screen.find("\n  GridWard\n"), std::string::npos);
    EXPECT_EQ(code, 2);
}

// A screen whose numbers make no sense (near 2^31, out of the screen, a size of
// nothing, a colour past a byte) is damaged: it does not load, and nothing is
// drawn from it.
TEST(kit_screen_file, a_screen_with_numbers_that_make_no_sense_does_not_load) {
    const char* const statements[] = {
        "window 2147483647 2147483647 2147483647 2147483647",
        "window -2147483648 0 1 10",
        "window 2 2 99999999999999999999 10",
        "window 2 2 0 10",
        "window 25 0 1 10",
        "window 2 80 1 10",
        "window 2 2 1 81",
        "window 2 2 26 10",
        "window +2 2 1 10",
        "colors 1F 1E 4F 1F 100",
        "colors 1F 1E 4F 1F -1",
        "help 2147483648",
        "help -1",
        "text 2147483647 0 \"x\"",
        "text 0 -2147483648 \"x\"",
        "check 0 2147483647 \"x\"",
        "radio 0 0 2147483647 \"x\"",
        "number 0 0 2147483647",
        "textfield 0 0 -1",
        "display 0 0 0",
        "editor 0 0 2147483647 2147483647",
        "editor 0 0 1 0",
        "button 2147483647 2147483647 1 \"x\"",
        "item 0 0 -2147483648 \"x\"",
    };
    for (const char* statement : statements) {
        kit_pc k;
        k.t.write_file("BAD.SCR", std::string("CSVER 3.2\nscreen s\nwindow 2 2 5 20\n") + statement + "\nend\n");
        bool loaded = true;
        k.run([&] {
            kit_enable_screen_files();
            kit_screen_file* f = kit_screen_file_open("C:\\BAD.SCR", "CSVER 3.2");
            ASSERT_NE(f, nullptr);
            kit_window* w = kit_screen_load(f, "s");
            loaded = w != nullptr;
            if (w) {
                kit_window_paint(w, KIT_PAINT_ALL);
                kit_window_destroy(w);
            }
            kit_screen_file_close(f);
        });
        EXPECT_FALSE(loaded) << statement;
    }
}

}  // namespace
}  // namespace pc::testing
