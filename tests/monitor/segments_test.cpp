// The seven-segment digits on the EGA: each digit lights its segments in green
// on the rectangles of the table, every other pixel of its place is black, and
// a digit drawn over another covers it completely.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "monitor/segments.h"
#include "tests/gfx/gfx_fixture.h"

namespace pc {
namespace {

using namespace gridward;

// A panel's digit area (179 x 74 pixels) with the monitor's window over it.
constexpr int area_w = 179, area_h = 74;
constexpr double win_l = -3, win_t = -4, win_r = 84, win_b = 68;
constexpr double ref_x = 24, ref_y = 3;  // the digit's reference point

int px(double x) { return int(std::floor((x - win_l) * (area_w - 1) / (win_r - win_l) + 0.5)); }
int py(double y) { return int(std::floor((y - win_t) * (area_h - 1) / (win_b - win_t) + 0.5)); }

struct slot {
    int x, y;  // top-left pixel of the area on the screen
};
slot slot_of(int i) { return {213 * (i % 3), 87 * (i / 3)}; }

void set_area(int i) {
    slot s = slot_of(i);
    gfx_set_viewport(s.x, s.y, s.x + area_w - 1, s.y + area_h - 1);
    gfx_set_window(win_l, win_t, win_r, win_b);
}

struct digit_pc : testing::gfx_pc {
    // Slots 0-9: the digits; 10: 8 with its decimal point; 11: 8, then 1 over it.
    void draw_all() {
        draw([] {
            for (int d = 0; d < 10; ++d) {
                set_area(d);
                draw_digit(d, 0, ref_x, ref_y);
            }
            set_area(10);
            draw_digit(8, 1, ref_x, ref_y);
            set_area(11);
            draw_digit(8, 1, ref_x, ref_y);
            draw_digit(1, 0, ref_x, ref_y);
        });
    }
    int at(int i, double x, double y) {
        slot s = slot_of(i);
        return pixel(s.x + px(x), s.y + py(y));
    }
    bool lit(int i, const segment_rect& r) {
        return at(i, ref_x + (r.x1 + r.x2) / 2, ref_y + (r.y1 + r.y2) / 2) == segment_lit;
    }
    // The digit as a person reads it: three rows of bars, a "." before it.
    std::string picture(int i) {
        auto on = [&](int s, char c) { return lit(i, segment_rects[s]) ? c : ' '; };
        std::string p;
        p += lit(i, decimal_point_rect) ? '.' : ' ';
        p += std::string(" ") + on(seg_top, '_') + " /";
        p += std::string(1, on(seg_upper_left, '|')) + on(seg_middle, '_') + on(seg_upper_right, '|') + "/";
        p += std::string(1, on(seg_lower_left, '|')) + on(seg_bottom, '_') + on(seg_lower_right, '|');
        return p;
    }
    // Every pixel of the slot: green exactly on the lit segments' rectangles.
    int stray_pixels(int i, int digit, int point) {
        int wrong = 0;
        slot s = slot_of(i);
        for (int y = 0; y < area_h; ++y)
            for (int x = 0; x < area_w; ++x) {
                bool inside = false;
                auto covers = [&](const segment_rect& r) {
                    return x >= px(ref_x + r.x1) && x <= px(ref_x + r.x2) && y >= py(ref_y + r.y1) &&
                           y <= py(ref_y + r.y2);
                };
                for (int seg = 0; seg < segment_count; ++seg)
                    if (digit_segments[digit][seg] && covers(segment_rects[seg])) inside = true;
                if (point && covers(decimal_point_rect)) inside = true;
                if (pixel(s.x + x, s.y + y) != (inside ? segment_lit : segment_unlit)) ++wrong;
            }
        return wrong;
    }
};

TEST_F(digit_pc, each_digit_lights_its_segments_and_nothing_else) {
    const char* const pictures[10] = {
        "  _ /| |/|_|", "    /  |/  |", "  _ / _|/|_ ", "  _ / _|/ _|", "    /|_|/  |",
        "  _ /|_ / _|", "    /|_ /|_|", "  _ /  |/  |", "  _ /|_|/|_|", "  _ /|_|/  |",
    };
    draw_all();
    for (int d = 0; d < 10; ++d) {
        EXPECT_EQ(picture(d), pictures[d]) << "digit " << d;
        EXPECT_EQ(stray_pixels(d, d, 0), 0) << "digit " << d;
    }
    EXPECT_EQ(picture(10), ". _ /|_|/|_|");
    EXPECT_EQ(stray_pixels(10, 8, 1), 0);
}

TEST_F(digit_pc, a_digit_drawn_over_another_leaves_nothing_of_it) {
    draw_all();
    EXPECT_EQ(picture(11), "    /  |/  |");
    EXPECT_EQ(stray_pixels(11, 1, 0), 0);
}

TEST_F(digit_pc, a_number_is_placed_for_its_count_of_digits_and_refused_with_other_characters) {
    struct row {
        const char* text;
        int drawn;
        double first_x;  // reference point of the first digit
    };
    const row rows[] = {{"1264", 1, 4}, {"26.4", 1, 12}, {"045", 1, 12}, {"77", 1, 20}, {"0-5", 0, 0}, {"?", 0, 0}};
    int results[6] = {};
    draw([&] {
        for (int i = 0; i < 6; ++i) {
            slot s = slot_of(i);
            gfx_set_viewport(s.x, s.y, s.x + area_w - 1, s.y + area_h - 1);
            results[i] = draw_number(rows[i].text);
        }
    });
    for (int i = 0; i < 6; ++i) {
        const row& r = rows[i];
        EXPECT_EQ(results[i], r.drawn) << r.text;
        slot s = slot_of(i);
        int green = 0;
        for (int y = 0; y < area_h; ++y)
            for (int x = 0; x < area_w; ++x) green += pixel(s.x + x, s.y + y) == segment_lit;
        if (!r.drawn) {
            EXPECT_EQ(green, 0) << r.text;
            continue;
        }
        // The last digit of each text is 4, 4, 5, 7: its lower-right segment lies
        // 20 units a digit to the right of the first.
        int digits = 0;
        for (const char* p = r.text; *p; ++p) digits += *p != '.';
        double last_x = r.first_x + 20 * (digits - 1);
        EXPECT_EQ(pixel(s.x + px(last_x + 14.5), s.y + py(3 + 22)), segment_lit) << r.text;
        // Nothing left of the first digit but a decimal point.
        EXPECT_EQ(pixel(s.x + px(r.first_x - 6), s.y + py(3 + 8)), segment_unlit) << r.text;
    }
    // "26.4": the decimal point belongs to the 4, the third digit.
    slot s = slot_of(1);
    EXPECT_EQ(pixel(s.x + px(12 + 40 - 2.5), s.y + py(3 + 30.5)), segment_lit);
    EXPECT_EQ(pixel(s.x + px(12 + 20 - 2.5), s.y + py(3 + 30.5)), segment_unlit);
}

}  // namespace
}  // namespace pc
