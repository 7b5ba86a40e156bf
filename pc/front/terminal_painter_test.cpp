// Text pages as terminal output: what is drawn, in which colours, and only what changed.
#include "pc/front/terminal_painter.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/front/terminal_test_text.h"

namespace pc {
namespace {

using terminal_test_text::blank_screen;
using terminal_test_text::visible_text;

TEST(screen_painter, first_paint_draws_everything_then_only_changes) {
    text_screen s = blank_screen(0x1F);
    s.chars[0][0] = 0xC9;
    s.chars[0][1] = 0xCD;
    s.chars[0][2] = 0xBB;
    s.chars[24][79] = 0xF8;
    s.cursor_row = 5;
    s.cursor_col = 10;
    screen_painter p;

    std::string first = p.paint(s);
    EXPECT_NE(first.find("\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97"), std::string::npos);
    EXPECT_NE(first.find("\x1b[0;97;44m"), std::string::npos);
    EXPECT_NE(first.find("\x1b[2J"), std::string::npos);
    EXPECT_EQ(visible_text(first).size(), 80u * 25 + 3 * 2 + 1);  // three 3-byte glyphs, one 2-byte
    EXPECT_TRUE(first.ends_with("\x1b[6;11H\x1b[?25h"));

    EXPECT_EQ(p.paint(s), "");

    s.chars[3][5] = 'X';
    s.attrs[3][5] = 0x4E;
    std::string change = p.paint(s);
    EXPECT_EQ(visible_text(change), "X");
    EXPECT_NE(change.find("\x1b[4;6H\x1b[0;93;41mX"), std::string::npos);
    EXPECT_TRUE(change.ends_with("\x1b[6;11H\x1b[?25h"));

    s.attrs[24][0] = 0x70;  // the colour alone changes
    EXPECT_EQ(visible_text(p.paint(s)), " ");

    s.cursor_visible = false;
    EXPECT_EQ(p.paint(s), "\x1b[?25l");

    p.invalidate();
    EXPECT_EQ(visible_text(p.paint(s)).size(), visible_text(first).size());
}

TEST(screen_painter, attributes_become_sgr) {
    struct row {
        uint8_t attr;
        bool monochrome;
        const char* sgr;  // nullptr: the character is not shown
    };
    const row rows[] = {
        {0x07, false, "0;37;40"},  {0x1F, false, "0;97;44"}, {0x6E, false, "0;93;43"},  // brown background
        {0x06, false, "0;33;40"},  {0x3C, false, "0;91;46"}, {0x52, false, "0;32;45"},
        {0x9A, false, "0;92;104"},  // bit 7: bright background
        {0x07, true, "0"},         {0x0F, true, "0;1"},      {0x70, true, "0;7"},
        {0x01, true, "0;4"},       {0x09, true, "0;4;1"},    {0x00, true, nullptr},
        {0x08, true, nullptr},
    };
    for (const row& r : rows) {
        text_screen s = blank_screen(r.attr);
        s.monochrome = r.monochrome;
        s.chars[0][0] = 'Q';
        std::string out = screen_painter{}.paint(s);
        if (r.sgr) {
            EXPECT_NE(out.find(std::string("\x1b[") + r.sgr + "mQ"), std::string::npos)
                << std::hex << int(r.attr) << " mono " << r.monochrome << " "
                << ::testing::PrintToString(out.substr(0, 40));
        } else {
            EXPECT_EQ(visible_text(out).find('Q'), std::string::npos) << std::hex << int(r.attr);
        }
    }
}

TEST(screen_painter, small_terminal_shows_only_what_fits) {
    text_screen s = blank_screen();
    for (int r = 0; r < text_screen::rows; ++r)
        for (int c = 0; c < text_screen::columns; ++c) s.chars[r][c] = r >= 10 ? 'C' : c >= 40 ? 'B' : 'A';
    s.cursor_row = 20;
    screen_painter p;
    p.set_viewport(10, 40);
    std::string out = p.paint(s);
    EXPECT_EQ(visible_text(out), std::string(400, 'A'));
    EXPECT_TRUE(out.ends_with("\x1b[?25l"));
    s.chars[12][3] = 'Z';
    s.chars[2][60] = 'Z';
    EXPECT_EQ(p.paint(s), "");
}

// A graphics screen's text comes with a status line: below the screen when the
// terminal has a row to spare, else on its last row over the screen's text.
TEST(screen_painter, a_status_line_below_the_screen_or_on_the_last_row) {
    text_screen s = blank_screen();
    for (int r = 0; r < text_screen::rows; ++r) s.chars[r][0] = uint8_t('a' + r);
    const std::string status = "pictures elsewhere";
    struct row {
        int terminal_rows;
        const char* at;        // where the status line goes
        std::string screen;    // the screen's first column as drawn
    };
    const row rows[] = {
        {30, "\x1b[26;1H", "abcdefghijklmnopqrstuvwxy"},
        {26, "\x1b[26;1H", "abcdefghijklmnopqrstuvwxy"},
        {25, "\x1b[25;1H", "abcdefghijklmnopqrstuvwx"},
        {24, "\x1b[24;1H", "abcdefghijklmnopqrstuvw"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.terminal_rows);
        screen_painter p;
        p.set_viewport(r.terminal_rows, 80);
        std::string out = p.paint(s, status);
        EXPECT_NE(out.find(std::string(r.at) + "\x1b[0;7m" + status + std::string(80 - status.size(), ' ')),
                  std::string::npos);
        std::string first_column;
        for (char c : visible_text(out))
            if (c >= 'a' && c <= 'y' && (first_column.empty() || c == first_column.back() + 1)) first_column += c;
        EXPECT_EQ(first_column, r.screen);
        EXPECT_EQ(p.paint(s, status), "");
        // Back in text mode the line goes, and the screen is whole again.
        std::string text_mode = p.paint(s);
        EXPECT_NE(text_mode.find("\x1b[2J"), std::string::npos);
        EXPECT_EQ(visible_text(text_mode).find("pictures"), std::string::npos);
    }
}

}  // namespace
}  // namespace pc
