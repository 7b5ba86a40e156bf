// gridward from the prompt: start-up, its failures, the menu, the exit.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "common/cnf_record.h"
#include "pc/crt/crt.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

struct gridward_run {
    explicit gridward_run(adapter_kind video = adapter_kind::ega)
        : t([video](pc_config& c) { c.video = video; }) {}
    int run(const std::string& scenario) { return t.run("wait-prompt\ntype \"gridward\\r\"\n" + scenario); }
    int exit_code() { return t.pc().k.last_exit_code() & 0xFF; }
    testing::test_pc t;
};

TEST(shell_gridward, a_first_run_warns_and_writes_the_default_configuration) {
    gridward_run g;
    ASSERT_EQ(g.run("wait-screen \"WARNING: configuration changed.\" 20s\nwait 6s\n"
                    "expect-no-screen \"WARNING: configuration changed.\"\nexpect-screen \"Analyse GW_DAT.TXT\"\n"),
              0)
        << g.t.failure();
    std::string cnf = g.t.read_file("GRIDWARD/GRIDWARD.CNF");
    ASSERT_EQ(cnf.size(), 142u);
    cnf_record back;
    cnf_decode(reinterpret_cast<const uint8_t*>(cnf.data()), back);
    EXPECT_EQ(back.com1, 1);
    EXPECT_EQ(back.monitor_hours, 8);
}

TEST(shell_gridward, start_up_failures_end_with_their_message_and_status_1) {
    struct row {
        const char* remove;  // the file taken away before the start
        adapter_kind video;
        const char* message;
    };
    const row rows[] = {
        {"GRIDWARD/GRIDWARD.LGO", adapter_kind::ega, "Graphics file missing."},
        {"GRIDWARD/GRIDWARD.SCR", adapter_kind::cga, "Image file missing."},
        {"GRIDWARD/GRIDWARD.HLP", adapter_kind::cga, "Unable to open the help file."},
    };
    for (const row& r : rows) {
        gridward_run g(r.video);
        std::string error;
        ASSERT_TRUE(g.t.pc().prepare_drive(error)) << error;
        ::unlink(g.t.host(r.remove).c_str());
        // Boot installs what is missing: a directory of that name keeps the file away.
        ::mkdir(g.t.host(r.remove).c_str(), 0755);
        ASSERT_EQ(g.run(std::string("wait-screen \"") + r.message + "\" 30s\nwait-prompt 30s\n"), 0)
            << r.message << ": " << g.t.failure();
        EXPECT_EQ(g.exit_code(), 1) << r.message;
    }
}

TEST(shell_gridward, damaged_files_and_too_little_memory_end_the_start_up) {
    struct row {
        const char* file;  // replaced by `contents`; null: none
        const char* contents;
        uint16_t memory_kb;
        const char* message;
    };
    const row rows[] = {
        {"GRIDWARD/GRIDWARD.SCR", "CSVER 3.2\n", 640, "Image file damaged."},
        {"GRIDWARD/GRIDWARD.SCR", "CSVER 3.1\n", 640, "Image file missing."},
        {"GRIDWARD/GRIDWARD.HLP", "not a help file\n", 640, "Unable to initialize the help system."},
        {nullptr, nullptr, 112, "Insufficient memory."},
    };
    for (const row& r : rows) {
        testing::test_pc t([&](pc_config& c) { c.memory_kb = r.memory_kb; });
        if (r.file) {
            ::mkdir(t.host("GRIDWARD").c_str(), 0755);
            t.write_file(r.file, r.contents);
        }
        ASSERT_EQ(t.run(std::string("wait-prompt\ntype \"gridward\\r\"\nwait-screen \"") + r.message +
                        "\" 30s\nwait-prompt 30s\n"),
                  0)
            << r.message << ": " << t.failure();
        EXPECT_EQ(t.pc().k.last_exit_code() & 0xFF, 1) << r.message;
    }
}

TEST(shell_gridward, started_from_another_directory_it_finds_its_files_beside_it) {
    testing::test_pc t;
    ASSERT_EQ(t.run("wait-prompt\ntype \"cd \\\\\r\"\nwait-prompt\ntype \"C:\\\\GRIDWARD\\\\GRIDWARD\\r\"\n"
                    "wait-screen \"Analyse GW_DAT.TXT\" 30s\n"),
              0)
        << t.failure();
    EXPECT_TRUE(t.exists("GRIDWARD/GRIDWARD.CNF"));
    EXPECT_FALSE(t.exists("GRIDWARD.CNF"));
}

TEST(shell_gridward, in_colour_text_the_graphics_entries_say_so_and_the_exit_ends_the_run) {
    gridward_run g(adapter_kind::cga);
    ASSERT_EQ(g.run("wait-screen \"Analyse GW_DAT.TXT\" 30s\nwait 6s\n"
                    "key Enter\nwait-screen \"Color EGA graphics required.\" 5s\nwait 4s\n"
                    "expect-no-screen \"Color EGA graphics required.\"\n"
                    "key Down Enter\nwait-screen \"Color EGA graphics required.\" 5s\nwait 4s\n"
                    "key Up Right Enter\nwait-screen \"Color EGA graphics required.\" 5s\nwait 4s\n"
                    "key Left\n"
                    // 13 runs in text too: without PWR_LOG.TXT it says so, and the menu stays.
                    "key Down Down Enter\nwait-screen \"Power quality log file is empty.\" 3s\nwait 3s\n"
                    "expect-screen \"Analyse GW_DAT.TXT\"\n"
                    "expect-no-screen \"Color EGA graphics required.\"\nkey Up Up\n"
                    // The about screen: F1 does nothing there; its button leaves.
                    "key Right Right Right Enter\nwait-screen \"the resident monitor\" 5s\n"
                    "key F1\nwait 1s\nexpect-screen \"the resident monitor\"\nexpect-no-screen \"Main menu\"\n"
                    "key 0x4605\nwait 1s\nexpect-no-screen \"the resident monitor\"\nkey Left Left Left\n"
                    "key Right Right Right Down Enter\nwait-screen \"Return to DOS now?\" 5s\n"
                    "key Tab 0x4605\nwait-prompt 10s\n"),
              0)
        << g.t.failure() << g.t.pc().screen_text();
    EXPECT_EQ(g.exit_code(), 0);
}

TEST(shell_gridward, a_declined_exit_returns_to_the_menu_and_a_confirmed_one_restores_mode_and_timer) {
    for (adapter_kind video : {adapter_kind::mda, adapter_kind::ega}) {
        gridward_run g(video);
        far_ptr tick_before;
        g.t.add_program("TICK", [&](int, char**) {
            tick_before = crt::getvect(0x1C);
            return 0;
        });
        ASSERT_EQ(g.t.run("wait-prompt\ntype \"tick\\r\"\nwait-prompt\ntype \"gridward\\r\"\n"
                          "wait-screen \"Analyse GW_DAT.TXT\" 30s\nwait 6s\n"
                          "key Right Right Right Down Enter\nwait-screen \"Return to DOS now?\" 5s\n"
                          // Enter presses the button under the cursor: Stay.
                          "key Enter\nwait 1s\nexpect-no-screen \"Return to DOS now?\"\n"
                          "key Enter\nwait-screen \"Return to DOS now?\" 5s\nkey Tab 0x4605\nwait-prompt 10s\n"),
                  0)
            << g.t.failure() << g.t.pc().screen_text();
        EXPECT_EQ(g.exit_code(), 0);
        EXPECT_EQ(g.t.pc().m.get_vector(0x1C), tick_before);
        EXPECT_EQ(g.t.pc().b.video.mode(), video == adapter_kind::mda ? 7 : 3);
    }
}

TEST(shell_gridward, with_a_mouse_the_pointer_shows_on_the_menu_and_on_every_form) {
    struct row {
        const char* keys;  // from the menu; the run stops where they leave it
        const char* shows;
    };
    const row rows[] = {
        {"", "Analyse GW_DAT.TXT"},
        {"key Right Right Enter\n", "Communication parameters"},
        {"key Right Right Down Enter\n", "Resident monitor parameters"},
        {"key Right Right Down Down Enter\n", "Shutdown macro"},
        {"key Right Right Down Down Down Enter\n", "Temperature unit"},
        {"key Right Right Right Enter\n", "the resident monitor"},
        {"key Right Right Right Down Enter\n", "Return to DOS now?"},
        // Back on the menu after a form.
        {"key Right Right Enter\nwait 1s\nkey Esc\n", "Analyse GW_DAT.TXT"},
    };
    for (adapter_kind video : {adapter_kind::ega, adapter_kind::cga})
        for (const row& r : rows) {
            testing::test_pc t([video](pc_config& c) {
                c.video = video;
                c.mouse = true;
            });
            ASSERT_EQ(t.run(std::string("wait-prompt\ntype \"gridward\\r\"\nwait-screen \"Analyse GW_DAT.TXT\" 30s\n"
                                        "wait 6s\nmouse 300 200\n") +
                            r.keys + "wait-screen \"" + r.shows + "\" 5s\nwait 1s\n"),
                      0)
                << r.shows << ": " << t.failure();
            EXPECT_TRUE(t.pc().mouse.pointer_shown()) << r.keys << r.shows;
            EXPECT_EQ(t.pc().mouse.x(), 300);
        }
}

TEST(shell_gridward, in_graphics_the_screen_reads_the_same_after_forms_and_help_came_and_went) {
    // The menu as it first shows, then after windows opened and closed over it.
    gridward_run g;
    ASSERT_EQ(g.run("wait-screen \"Analyse GW_DAT.TXT\" 30s\nwait 6s\n"), 0) << g.t.failure();
    std::string before = g.t.pc().screen_text();
    gridward_run h;
    ASSERT_EQ(h.run("wait-screen \"Analyse GW_DAT.TXT\" 30s\nwait 6s\n"
                    "key Right Right Enter\nwait-screen \"Communication parameters\" 5s\nkey Tab Tab F1\nwait 1s\n"
                    "key PgDn Esc\nwait 1s\nkey Esc\nwait 1s\n"
                    "key Right Enter\nwait-screen \"the resident monitor\" 5s\nkey F1 Esc\nwait 1s\n"
                    "key Left Left Left Down Down Enter\nwait 1s\nkey Esc\nwait 1s\n"
                    "key Up Up Right Right Enter\nwait-screen \"Communication parameters\" 5s\nkey Esc\nwait 1s\n"
                    "key Left Left\nwait 1s\n"),
              0)
        << h.t.failure();
    EXPECT_EQ(h.t.pc().screen_text(), before);
}

TEST(shell_gridward, menu_codes_with_no_place_in_the_table_do_nothing) {
    // A screen file whose menu returns 17, 28 and 39: units past the table's 7
    // entries. 28 once reached into the next column and opened code 31's form.
    gridward_run g(adapter_kind::cga);
    std::string error;
    ASSERT_TRUE(g.t.pc().prepare_drive(error)) << error;
    std::string scr = g.t.read_file("GRIDWARD/GRIDWARD.SCR");
    for (auto [from, to] : {std::pair{"item 1 65 15 ", "item 1 65 17 "}, std::pair{"item 2 23 22 ", "item 2 23 28 "},
                            std::pair{"item 2 44 32 ", "item 2 44 39 "}}) {
        size_t at = scr.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        scr.replace(at, std::strlen(from), to);
    }
    g.t.write_file("GRIDWARD/GRIDWARD.SCR", scr);
    const char* nothing = "wait 2s\nexpect-screen \"Analyse GW_DAT.TXT\"\nexpect-no-screen \"Communication parameters\"\n"
                          "expect-no-screen \"Resident monitor parameters\"\nexpect-no-screen \"installs the shutdown\"\n";
    ASSERT_EQ(g.run(std::string("wait-screen \"Analyse GW_DAT.TXT\" 30s\nwait 6s\n") +
                    "key Right Right Right Enter\n" + nothing +    // 17
                    "key Left Left Down Enter\n" + nothing +       // 28
                    "key Right Enter\n" + nothing +                // 39
                    "key Right Enter\nwait-screen \"Return to DOS now?\" 5s\nkey Right Enter\nwait-prompt 10s\n"),
              0)
        << g.t.failure() << g.t.pc().screen_text();
    EXPECT_EQ(g.exit_code(), 0);
}

TEST(shell_gridward, the_exit_screen_opens_on_stay_and_left_and_right_move_between_buttons) {
    struct row {
        const char* keys;  // on the exit screen, the second time it opens
        bool quits;
    };
    const row rows[] = {
        {"key Enter", false},
        {"key Right Enter", true},
        {"key Right Left Enter", false},
        {"key Right Right Enter", true},
        {"key Left Enter", false},
    };
    for (const row& r : rows) {
        gridward_run g(adapter_kind::cga);
        // The first time: to Exit, then Esc. The second time opens on Stay again.
        std::string s = std::string("wait-screen \"Analyse GW_DAT.TXT\" 30s\nwait 6s\n") +
                        "key Right Right Right Down Enter\nwait-screen \"Return to DOS now?\" 5s\nkey Tab Esc\n"
                        "wait 1s\nexpect-no-screen \"Return to DOS now?\"\n"
                        "key Enter\nwait-screen \"Return to DOS now?\" 5s\n" + r.keys + "\nwait 1s\n" +
                        (r.quits ? "wait-prompt 10s\n" : "expect-no-screen \"Return to DOS now?\"\nexpect-screen \"Analyse GW_DAT.TXT\"\n");
        ASSERT_EQ(g.run(s), 0) << r.keys << ": " << g.t.failure() << g.t.pc().screen_text();
    }
}

TEST(shell_gridward, ctrl_break_does_nothing_in_the_program_and_works_again_at_the_prompt) {
    gridward_run g(adapter_kind::cga);
    ASSERT_EQ(g.run("wait-screen \"Analyse GW_DAT.TXT\" 30s\nwait 6s\nkey Ctrl-Break Ctrl-C\nwait 1s\n"
                    "expect-screen \"Analyse GW_DAT.TXT\"\n"
                    "key Right Right Right Down Enter\nwait-screen \"Return to DOS now?\" 5s\nkey Tab Enter\n"
                    "wait-prompt 10s\ntype \"ver\"\nkey Ctrl-Break\nwait-prompt 5s\nexpect-screen \"^C\"\n"),
              0)
        << g.t.failure() << g.t.pc().screen_text();
}

}  // namespace
}  // namespace pc
