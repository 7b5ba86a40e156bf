// Help by chapter: starting on the help file and its failures, a chapter laid out
// in the help window, scrolling, Esc taking the window away with the screen as it
// was, and F1 in a running form showing the form's chapter.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/kit/kit_help.h"
#include "pc/kit/kit_screen_file.h"
#include "tests/kit/kit_fixture.h"

namespace pc::testing {
namespace {

const kit_setup help_color_text{adapter_kind::ega, KIT_DRIVER_COLOR_TEXT};

std::string help_file() {
    std::string s =
        "GWHELP 1\n"
        "# chapters for the tests\n"
        "@chapter 7 Analysis overview\n"
        "First paragraph words that wrap\n"
        "across the line.\n"
        "\n"
        "- item one is long enough to wrap onto a second line\n"
        "- item two\n"
        "\n"
        "Third paragraph.\n"
        "@chapter 9 Numbers\n";
    for (int i = 1; i <= 25; ++i) s += (i == 13 ? "\n- " : "- ") + std::to_string(i) + "\n";
    return s;
}

std::string row_text(const std::string& screen, int row) {
    size_t at = 0;
    for (int r = 0; r < row && at != std::string::npos; ++r) at = screen.find('\n', at) + 1;
    return screen.substr(at, screen.find('\n', at) - at);
}

// The cells of a screen row (UTF-8: one character a cell), from `from`, `n` of them.
std::string cells(const std::string& row, int from, int n) {
    std::vector<std::string> all;
    for (size_t i = 0; i < row.size();) {
        size_t len = (row[i] & 0x80) == 0 ? 1 : (row[i] & 0xE0) == 0xC0 ? 2 : (row[i] & 0xF0) == 0xE0 ? 3 : 4;
        all.push_back(row.substr(i, len));
        i += len;
    }
    all.resize(size_t(from + n), " ");
    std::string out;
    for (int c = from; c < from + n; ++c) out += all[size_t(c)];
    return out;
}

// The 28 text cells of help row `r`: screen row 7 + r, after the window's left
// border at column 24 and a blank margin.
std::string help_row(const std::string& screen, int r) { return cells(row_text(screen, 7 + r), 26, 28); }

std::string line_of(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "─";
    return s;
}

std::string read_host(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string padded(const std::string& s) { return s + std::string(28 - s.size(), ' '); }

TEST(kit_help, starts_only_on_a_help_file_with_chapters) {
    struct row {
        const char* what;
        const char* file;  // null: no file
        int buffer;
        int result;
    };
    const row rows[] = {
        {"a help file", "HELP.HLP", 5000, KIT_HELP_OK},
        {"no file", nullptr, 5000, KIT_HELP_NO_FILE},
        {"no room for text", "HELP.HLP", 0, KIT_HELP_NO_FILE},
        {"another kind of file", "OTHER.HLP", 5000, KIT_HELP_NOT_HELP},
        {"an empty file", "EMPTY.HLP", 5000, KIT_HELP_NOT_HELP},
        {"no chapter in it", "BARE.HLP", 5000, KIT_HELP_NO_CHAPTER},
    };
    kit_pc k(help_color_text);
    k.t.write_file("HELP.HLP", help_file());
    k.t.write_file("OTHER.HLP", "CSVER 3.2\n@chapter 7 Looks like help\ntext\n");
    k.t.write_file("EMPTY.HLP", "");
    k.t.write_file("BARE.HLP", "GWHELP 1\n# nothing yet\n");
    std::vector<int> results;
    int shown_without_start = -1;
    k.run([&] {
        shown_without_start = kit_help_show(7, 0);
        for (const row& r : rows) {
            crt::FILE* f = r.file ? crt::fopen((std::string("C:\\") + r.file).c_str(), "rb") : nullptr;
            results.push_back(kit_help_start(f, r.buffer, nullptr));
            if (results.back() != KIT_HELP_OK && f) crt::fclose(f);
        }
    });
    EXPECT_EQ(shown_without_start, 0);
    ASSERT_EQ(results.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(results[i], rows[i].result) << rows[i].what;
}

// A chapter filled to the window with its list items, a missing chapter, and
// the scroll keys on a longer one, which opens at its second paragraph.
TEST(kit_help, a_chapter_shows_filled_to_the_window_and_scrolls_with_the_keys) {
    kit_pc k(help_color_text);
    k.t.write_file("HELP.HLP", help_file());
    const std::string dir = k.t.root();
    std::string scenario = "wait 1s\nscreen " + dir + "/s0.txt\nkey esc\nwait 1s\nscreen " + dir + "/s1.txt\n";
    const char* keys[] = {"0x5000", "0x5100", "0x5100", "0x4900", "0x8400", "0x4800", "0x7600"};
    int n = 2;
    for (const char* key : keys) scenario += "key " + std::string(key) + "\nwait 200ms\nscreen " + dir + "/s" +
                                             std::to_string(n++) + ".txt\n";
    scenario += "key esc\nwait 1s\n";
    int first = -1, missing = -1, second = -1;
    std::string after;
    k.run(
        [&] {
            crt::FILE* f = crt::fopen("C:\\HELP.HLP", "rb");
            ASSERT_EQ(kit_help_start(f, 5000, nullptr), KIT_HELP_OK);
            first = kit_help_show(7, 0);
            missing = kit_help_show(8, 0);
            second = kit_help_show(9, 1);
            after = k.screen();
        },
        scenario);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(second, 1);
    std::string s0 = read_host(dir + "/s0.txt");
    const char* lines[] = {"First paragraph words that", "wrap across the line.", "",
                           "- item one is long enough to", "  wrap onto a second line", "- item two", "",
                           "Third paragraph.", "", ""};
    for (int r = 0; r < 10; ++r) EXPECT_EQ(help_row(s0, r), padded(lines[r])) << r << "\n" << s0;
    EXPECT_EQ(cells(row_text(s0, 6), 24, 32), "┌" + line_of(5) + " Analysis overview " + line_of(6) + "┐");
    EXPECT_EQ(cells(row_text(s0, 17), 24, 32), "└" + line_of(7) + " Esc  PgUp PgDn " + line_of(7) + "┘");
    // Chapter 9 from its second paragraph ("- 13" is its 14th line), then the keys.
    const int tops[] = {13, 14, 16, 16, 6, 0, 0, 16};
    for (int i = 0; i < 8; ++i) {
        std::string s = read_host(dir + "/s" + std::to_string(i + 1) + ".txt");
        int top = tops[i];
        std::string expected = top == 12 ? "" : "- " + std::to_string(top < 12 ? top + 1 : top);
        EXPECT_EQ(help_row(s, 0), padded(expected)) << "step " << i << "\n" << s;
        // More text above shows as an arrow at the top of the right border.
        EXPECT_EQ(row_text(s, 7).find("↑") != std::string::npos, top > 0) << "step " << i;
        EXPECT_EQ(row_text(s, 16).find("↓") != std::string::npos, top < 16) << "step " << i;
    }
    EXPECT_EQ(after.find("│"), std::string::npos) << after;  // the window is gone
}

// F1 in a running form shows the chapter its screen names; the key-wait hook
// rests while help is up; Esc leaves help and every pixel comes back.
TEST(kit_help, f1_in_a_form_shows_its_chapter_and_esc_gives_back_every_pixel) {
    kit_pc k;  // EGA graphics
    k.t.write_file("HELP.HLP", help_file());
    k.t.write_file("S.SCR",
                   "CSVER 3.2\n"
                   "screen temperature_screen\n"
                   "window 5 20 6 40\n"
                   "colors 1F 1E 4F 1F 4F\n"
                   "border bd_box\n"
                   "help 7\n"
                   "button 4 2 3 \" Apply \"\n"
                   "end\n");
    const std::string dir = k.t.root();
    std::vector<uint8_t> before, after_help;
    int code = -99, hook_calls_under_help = 0;
    k.run(
        [&] {
            for (int y = 0; y < 350; ++y)
                for (int x = 0; x < 640; ++x) {
                    gfx_set_color((x * 7 + y * 3 + x * y) % 16);
                    gfx_set_pixel(x, y);
                }
            crt::FILE* h = crt::fopen("C:\\HELP.HLP", "rb");
            ASSERT_EQ(kit_help_start(h, 5000, nullptr), KIT_HELP_OK);
            kit_enable_screen_files();
            kit_screen_file* f = kit_screen_file_open("C:\\S.SCR", "CSVER 3.2");
            ASSERT_NE(f, nullptr);
            kit_window* w = kit_screen_load(f, "temperature_screen");
            kit_screen_file_close(f);
            ASSERT_NE(w, nullptr);
            kit_window_paint(w, KIT_PAINT_ALL);
            auto pixels = [&] {
                std::vector<uint8_t> p;
                for (int y = 0; y < 350; ++y)
                    for (int x = 0; x < 640; ++x) p.push_back(k.planes().pixel(x, y));
                return p;
            };
            kit_set_key_wait_hook([&](int c) -> uint16_t {
                if (c <= KIT_HOOK_WAIT && kit_window_shown(kit_help_window())) ++hook_calls_under_help;
                return KIT_NO_KEY;
            });
            kit_form_set_key_function(w, [&](kit_window*, uint16_t key) {
                if (key == 0x3B00) before = pixels();          // then the kit shows help
                if (key == KIT_SELECT) after_help = pixels();  // back in the form after it
                return 0;
            });
            code = kit_window_run(w);
            kit_set_key_wait_hook(nullptr);
        },
        "wait 1s\nkey 0x3B00\nwait 500ms\nscreen " + dir + "/help.txt\nkey esc\nwait 500ms\nkey 0x4605\nwait 1s\n");
    std::string shown = read_host(dir + "/help.txt");
    EXPECT_EQ(help_row(shown, 0), padded("First paragraph words that")) << shown;
    EXPECT_EQ(code, 3);
    EXPECT_EQ(hook_calls_under_help, 0);
    ASSERT_EQ(after_help.size(), before.size());
    EXPECT_TRUE(after_help == before);
}

// GridWard's own help file, installed with the programs: every chapter the
// program and its screens ask for is there, with its title in the border.
TEST(kit_help, gridwards_help_file_holds_every_chapter_it_is_asked_for) {
    struct chapter {
        int number;
        const char* title;
    };
    const chapter chapters[] = {
        {1, "Main menu"},          {7, "Analysis overview"},        {8, "Detail graph"},
        {9, "Print selection"},    {10, "Real-time monitor"},       {13, "Event-log view"},
        {14, "Session view"},      {16, "Exit"},                    {22, "Session with the UPS"},
        {31, "Communication parameters"}, {32, "TSR parameters"},   {33, "Shutdown macro"},
        {34, "Temperature unit"},  {40, "Save the session"},        {41, "View a saved session"},
        {42, "Saved session file"}, {43, "Power-quality log file"},
    };
    kit_pc k(help_color_text);
    const std::string dir = k.t.root();
    std::string scenario = "wait 1s\n";
    for (const chapter& c : chapters)
        scenario += "screen " + dir + "/c" + std::to_string(c.number) + ".txt\nkey esc\nwait 300ms\n";
    int started = -1;
    std::vector<int> shown;
    k.run(
        [&] {
            crt::FILE* f = crt::fopen("C:\\GRIDWARD\\GRIDWARD.HLP", "rb");
            started = kit_help_start(f, 5000, kit_help_window());
            for (const chapter& c : chapters) shown.push_back(kit_help_show(c.number, 0));
        },
        scenario);
    EXPECT_EQ(started, KIT_HELP_OK);
    ASSERT_EQ(shown.size(), std::size(chapters));
    for (size_t i = 0; i < std::size(chapters); ++i) {
        const chapter& c = chapters[i];
        EXPECT_EQ(shown[i], 1) << c.number;
        std::string s = read_host(dir + "/c" + std::to_string(c.number) + ".txt");
        EXPECT_NE(help_row(s, 0), std::string(28, ' ')) << c.number << "\n" << s;
        EXPECT_NE(row_text(s, 6).find(std::string(" ") + c.title + " "), std::string::npos) << c.number << "\n" << s;
    }
}

}  // namespace
}  // namespace pc::testing
