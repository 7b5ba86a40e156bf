// The dot-matrix model: where the head's dots land for each command, how the
// paper moves, and what a sheet looks like as a picture.
#include "pc/devices/dot_matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace pc::devices {
namespace {

// A font whose glyph c has row r = c ^ r, so every glyph differs and rows do too.
struct test_font {
    uint8_t glyphs[256][14];
    test_font() {
        for (int c = 0; c < 256; ++c)
            for (int r = 0; r < 14; ++r) glyphs[c][r] = uint8_t(c ^ r);
    }
    printer_font font() const { return printer_font{&glyphs[0][0], 14}; }
};

struct printer {
    test_font f;
    dot_matrix m{f.font()};
    void send(const std::string& bytes) {
        for (char c : bytes) m.feed(uint8_t(c));
    }
    // The dots of the current sheet as a count, for "nothing else printed".
    long dots() const { return m.current().dot_count; }
};

constexpr int margin = dot_matrix::left_margin;

TEST(dot_matrix, a_graphics_column_puts_bit_7_on_the_top_pin_and_each_pin_1_72_inch_lower) {
    printer p;
    p.send(std::string("\x1bL\x03\x00", 4) + std::string("\x80\x01\xff", 3));
    const dot_page& s = p.m.current();
    EXPECT_TRUE(s.dot(margin + 0, 0));   // 0x80: the top pin
    EXPECT_TRUE(s.dot(margin + 1, 14));  // 0x01: the eighth pin, 7/72 inch lower
    for (int pin = 0; pin < 8; ++pin) EXPECT_TRUE(s.dot(margin + 2, 2 * pin)) << pin;
    EXPECT_EQ(p.dots(), 10);
    EXPECT_EQ(p.m.head_x(), 3);  // 120 columns an inch
    // ESC K: 60 columns an inch, so each column moves the head two.
    p.send(std::string("\x1bK\x02\x00\x80\x80", 6));
    EXPECT_TRUE(s.dot(margin + 3, 0));
    EXPECT_TRUE(s.dot(margin + 5, 0));
    EXPECT_EQ(p.m.head_x(), 7);
    // Plain text comes after the data again.
    p.send("A");
    EXPECT_EQ(p.m.head_x(), 7 + dot_matrix::char_width);
}

TEST(dot_matrix, text_is_the_glyphs_rows_half_a_pin_apart_at_ten_characters_an_inch) {
    printer p;
    p.send("\x09    AB");
    const dot_page& s = p.m.current();
    const int a = margin + 12 * 12, b = a + 12;  // a tab stop at 8 characters, four blanks
    for (int r = 0; r < 14; ++r)
        for (int bit = 0; bit < 8; ++bit) {
            EXPECT_EQ(s.dot(a + bit, r), (('A' ^ r) & (0x80 >> bit)) != 0) << r << "," << bit;
            EXPECT_EQ(s.dot(b + bit, r), (('B' ^ r) & (0x80 >> bit)) != 0) << r << "," << bit;
        }
    // A blank of this font has dots too (0x20 ^ r): only printable bytes print.
    printer q;
    q.send(std::string("\x07\x00\x0e\x7f", 4));
    EXPECT_EQ(q.dots(), 0);
    EXPECT_EQ(q.m.head_x(), 0);
}

TEST(dot_matrix, line_spacing_commands_and_the_paper_moving) {
    struct row {
        const char* what;
        std::string bytes;
        int x, y, spacing;
    };
    const row rows[] = {
        {"1/6 inch at first", "\n", 0, 24, 24},
        {"ESC A 8 is 8/72 inch", "\x1b" "A\x08\n\n", 0, 32, 16},
        {"ESC 2 goes back to 1/6 inch", "\x1b" "A\x08\x1b" "2\n", 0, 24, 24},
        {"the system's triple leaves 8/72", "\x1b" "A\x08\x1b" "2\x1b" "A\x08\n", 0, 16, 16},
        {"LF returns the carriage", "AB\n", 0, 24, 24},
        {"CR alone does not feed", "AB\r", 0, 0, 24},
        {"ESC @ resets spacing and head, not the paper", "\n\x1b" "A\x05XY\x1b@", 0, 24, 24},
        {"tab stops every 8 characters", "\t\t", 192, 0, 24},
        {"a tab past the last stop does nothing", std::string(79, ' ') + "\t", 948, 0, 24},
        {"an unknown ESC command is skipped, the text after it prints", "\x1bxA", 12, 0, 24},
    };
    for (const row& r : rows) {
        printer p;
        p.send(r.bytes);
        EXPECT_EQ(p.m.head_x(), r.x) << r.what;
        EXPECT_EQ(p.m.head_y(), r.y) << r.what;
        EXPECT_EQ(p.m.line_spacing(), r.spacing) << r.what;
    }
}

TEST(dot_matrix, a_full_line_goes_on_the_next_and_graphics_past_the_end_are_lost) {
    printer p;
    p.send(std::string(80, ' ') + "A");
    EXPECT_EQ(p.m.head_y(), 24);
    EXPECT_EQ(p.m.head_x(), 12);
    printer g;
    g.send(std::string("\x1bL\xc2\x03", 4) + std::string(962, '\x80'));  // 962 columns, 8 inches is 960
    EXPECT_EQ(g.dots(), 960);
    EXPECT_TRUE(g.m.current().dot(margin + 959, 0));
    EXPECT_FALSE(g.m.current().dot(margin + 960, 0));
}

TEST(dot_matrix, a_form_feed_finishes_the_sheet_and_dots_across_the_perforation_go_on) {
    printer p;
    p.send("X\x0c");
    std::vector<dot_page> out = p.m.take_finished();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_GT(out[0].dot_count, 0);
    EXPECT_EQ(out[0].width, 1020);
    EXPECT_EQ(out[0].height, 1584);
    EXPECT_EQ(p.m.head_y(), 0);
    EXPECT_EQ(p.dots(), 0);
    EXPECT_TRUE(p.m.take_finished().empty());
    // 65 lines of 1/6 inch and one of 1/12 are 10 11/12 inches: a band there
    // reaches past the 11-inch sheet with its two lowest pins.
    p.send(std::string(65, '\n') + "\x1b" "A\x06\n" + std::string("\x1bL\x01\x00\xff", 5));
    EXPECT_EQ(p.m.head_y(), 1572);
    EXPECT_EQ(p.dots(), 6);  // rows 1572 ... 1582; 1584 and 1586 are on the next sheet
    p.send("\n");
    out = p.m.take_finished();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].dot_count, 6);
    EXPECT_EQ(p.m.head_y(), 0);
    EXPECT_EQ(p.dots(), 2);
    EXPECT_TRUE(p.m.current().dot(margin, 0));
    EXPECT_TRUE(p.m.current().dot(margin, 2));
    // The last sheet comes out on demand only when something is on it.
    EXPECT_EQ(p.m.eject_if_printed(), 1);
    EXPECT_EQ(p.m.take_finished().size(), 1u);
    EXPECT_EQ(p.m.eject_if_printed(), 0);
}

TEST(dot_matrix, a_sheet_as_a_picture_is_white_with_round_black_dots) {
    printer p;
    p.send(std::string("\x1bL\x01\x00\x80", 5));
    paper_picture pic = draw_paper(p.m.current(), 240, 1.0 / 80);
    EXPECT_EQ(pic.width, 2040);
    EXPECT_EQ(pic.height, 2640);
    // The dot's centre: x (30 + 0.5) / 120 inch, y 0.5 / 144 inch, 3 pixels wide.
    const int cx = 61, cy = 0;
    EXPECT_LT(pic.at(cx, cy), 0x80);
    EXPECT_LT(pic.at(cx - 1, cy + 1), 0x80);
    EXPECT_EQ(pic.at(cx + 3, cy), 0xFF);
    EXPECT_EQ(pic.at(cx, cy + 4), 0xFF);
    long black = 0;
    for (uint8_t g : pic.grey) black += g != 0xFF;
    EXPECT_GE(black, 4);
    EXPECT_LE(black, 12);
}

// Three bands of graphics with every pin fired, 8/72 inch apart: the pins are
// 1/72 inch apart everywhere, and the dots (a little wider) leave no white
// between them, neither inside a band nor where two bands meet.
TEST(dot_matrix, solid_graphics_print_solid_black_without_white_lines) {
    printer p;
    std::string band = std::string("\x1bL\xf0\x00", 4) + std::string(240, '\xff') + "\r\n";
    p.send("\x1b" "A\x08" + band + band + band);
    auto interior_white = [&](double diameter) {
        paper_picture pic = draw_paper(p.m.current(), 240, diameter);
        // From the first dot's centre to the last one's, in pixels.
        const int x0 = (margin * 2) + 1, x1 = (margin + 239) * 2 + 1;
        const int y0 = 1, y1 = int((3 * 16 - 2 + 0.5) * 240 / 144);
        long white = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) white += pic.at(x, y) >= 0x80;
        return white;
    };
    EXPECT_EQ(interior_white(pin_dot_diameter), 0);
    EXPECT_GT(interior_white(1.0 / 80), 1000) << "the narrower dot of before left white rows";
    // A dot alone is round and about 1/64 inch across: 4 pixels at 240 dots an inch.
    printer one;
    one.send(std::string("\x1bL\x01\x00\x10", 5));  // the fourth pin, away from the sheet's edge
    paper_picture pic = draw_paper(one.m.current());
    int left = pic.width, right = -1, top = pic.height, bottom = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            if (pic.at(x, y) < 0x80) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    EXPECT_EQ(right - left + 1, 4);
    EXPECT_EQ(bottom - top + 1, 4);
}

}  // namespace
}  // namespace pc::devices
