// Lines, rectangles, flood fill and real-coordinate windows, pixel for pixel.
#include <set>
#include <utility>
#include <vector>

#include "tests/gfx/gfx_fixture.h"

namespace pc::testing {
namespace {

using pixel_set = std::set<std::pair<int, int>>;

struct box {
    int x1, y1, x2, y2;
};

struct gfx_lines : gfx_pc {
    pixel_set lit(int colour) {
        pixel_set s;
        for (int y = 0; y < 350; ++y)
            for (int x = 0; x < 640; ++x)
                if (pixel(x, y) == colour) s.insert({x, y});
        return s;
    }
};

TEST_F(gfx_lines, clipping_only_leaves_pixels_out) {
    struct row {
        int x1, y1, x2, y2;
    };
    // Through, into, out of and beside the area (100,50)-(140,80); far away too.
    const row rows[] = {
        {90, 60, 150, 61},  {120, 40, 123, 95},    {95, 45, 145, 85},   {130, 70, 300, 20},
        {99, 49, 99, 81},   {-10000, -5000, 10000, 5000}, {141, 50, 141, 80}, {102, 52, 138, 77},
        {60, 10, 180, 120}, {139, 79, 139, 79},
    };
    const box area{100, 50, 140, 80};
    draw([&] {
        for (const row& r : rows) {
            SCOPED_TRACE(std::to_string(r.x1) + "," + std::to_string(r.y1) + " " + std::to_string(r.x2) + "," +
                         std::to_string(r.y2));
            gfx_set_viewport_whole_screen();
            gfx_set_color(0);
            gfx_fill_rectangle(0, 0, 639, 349);
            gfx_set_color(9);
            gfx_line(r.x1, r.y1, r.x2, r.y2);
            pixel_set whole = lit(9);
            pixel_set want;
            for (auto p : whole)
                if (area.x1 <= p.first && p.first <= area.x2 && area.y1 <= p.second && p.second <= area.y2)
                    want.insert(p);

            gfx_set_color(0);
            gfx_fill_rectangle(0, 0, 639, 349);
            gfx_set_viewport(area.x1, area.y1, area.x2, area.y2);
            gfx_set_color(9);
            EXPECT_EQ(gfx_line(r.x1 - area.x1, r.y1 - area.y1, r.x2 - area.x1, r.y2 - area.y1), GFX_OK);
            EXPECT_EQ(lit(9), want);

            // The clip region cuts the same way as the drawing area.
            gfx_set_viewport_whole_screen();
            gfx_set_color(0);
            gfx_fill_rectangle(0, 0, 639, 349);
            gfx_set_clip_region(area.x2, area.y2, area.x1, area.y1);
            gfx_set_color(9);
            gfx_line(r.x1, r.y1, r.x2, r.y2);
            EXPECT_EQ(lit(9), want);
            gfx_set_clip_region(0, 0, 639, 349);
        }
    });
}

TEST_F(gfx_lines, exact_pixels_at_the_edges_of_the_area) {
    draw([] {
        gfx_set_viewport(10, 10, 20, 15);
        gfx_set_color(4);
        gfx_line(-5, 2, 30, 2);      // across, past both sides
        gfx_set_color(2);
        gfx_line(-3, -3, 20, 20);    // a diagonal from outside to outside
        gfx_set_color(14);
        gfx_move_to(8, -4);
        gfx_line_to(8, 40);          // from above to below
        gfx_line_to(200, 40);        // from the last end point, wholly outside
    });
    EXPECT_EQ(pixels(9, 9, 21, 16),
              "0000000000000\n"
              "020000000E000\n"
              "002000000E000\n"
              "044244444E440\n"
              "000020000E000\n"
              "000002000E000\n"
              "000000200E000\n"
              "0000000000000\n");
}

TEST_F(gfx_lines, steep_and_shallow_lines_take_the_nearest_pixel) {
    draw([] {
        gfx_set_color(15);
        gfx_line(0, 0, 4, 2);  // halves go away from the start point
        gfx_line(0, 4, 1, 8);
    });
    EXPECT_EQ(pixels(0, 0, 4, 8),
              "F0000\n"
              "0FF00\n"
              "000FF\n"
              "00000\n"
              "F0000\n"
              "F0000\n"
              "0F000\n"
              "0F000\n"
              "0F000\n");
}

TEST_F(gfx_pc, rectangles_include_their_corners) {
    draw([] {
        gfx_set_color(7);
        gfx_rectangle(2, 1, 6, 4);
        gfx_set_color(4);
        gfx_fill_rectangle(12, 4, 9, 1);  // corners in any order
        gfx_set_color(5);
        gfx_rectangle(14, 2, 14, 2);      // a single pixel
    });
    EXPECT_EQ(pixels(0, 0, 15, 5),
              "0000000000000000\n"
              "0077777004444000\n"
              "0070007004444050\n"
              "0070007004444000\n"
              "0077777004444000\n"
              "0000000000000000\n");
}

TEST_F(gfx_pc, rectangles_are_clipped_at_the_drawing_area) {
    draw([] {
        gfx_set_color(6);
        gfx_fill_rectangle(0, 0, 639, 349);
        gfx_set_viewport(10, 10, 15, 13);
        gfx_set_color(0);
        gfx_fill_rectangle(-50, -50, 50, 50);
        gfx_set_color(7);
        gfx_rectangle(-2, -2, 3, 2);
    });
    EXPECT_EQ(pixels(9, 9, 16, 14),
              "66666666\n"
              "60007006\n"
              "60007006\n"
              "67777006\n"
              "60000006\n"
              "66666666\n");
}

TEST_F(gfx_pc, flood_fill_stops_at_the_boundary_colour) {
    std::vector<int> results;
    draw([&] {
        gfx_set_color(7);
        gfx_rectangle(10, 10, 30, 20);
        gfx_line(10, 20, 20, 10);  // a diagonal wall: neighbours across it touch only at corners
        gfx_set_color(8);
        gfx_set_pixel(25, 15);     // the fill colour already inside
        gfx_set_color(15);
        gfx_set_pixel(26, 15);
        gfx_set_color(8);
        results.push_back(gfx_flood_fill(25, 12, 7));
        results.push_back(gfx_flood_fill(20, 10, 7));  // on the boundary: nothing
        results.push_back(gfx_flood_fill(700, 10, 7));
    });
    EXPECT_EQ(results, (std::vector<int>{GFX_OK, GFX_OK, GFX_ERR_ARGUMENT}));
    for (int y = 11; y <= 19; ++y)
        for (int x = 11; x <= 29; ++x) {
            int want = x + y > 30 ? 8 : x + y < 30 ? 0 : 7;
            ASSERT_EQ(pixel(x, y), want) << x << "," << y;
        }
    for (int x = 10; x <= 30; ++x) EXPECT_EQ(pixel(x, 10), 7);
    EXPECT_EQ(pixel(31, 15), 0);
    EXPECT_EQ(pixel(9, 15), 0);
}

TEST_F(gfx_pc, flood_fill_keeps_inside_the_drawing_area) {
    draw([] {
        gfx_set_viewport(100, 100, 110, 105);
        gfx_set_color(3);
        gfx_flood_fill(5, 2, 7);
    });
    EXPECT_EQ(pixel(100, 100), 3);
    EXPECT_EQ(pixel(110, 105), 3);
    EXPECT_EQ(pixel(99, 100), 0);
    EXPECT_EQ(pixel(111, 105), 0);
    EXPECT_EQ(pixel(105, 106), 0);
}

// ---- windows ----

TEST_F(gfx_pc, window_points_round_half_up_in_both_directions) {
    struct row {
        box view;
        double left, top, right, bottom;
        double x, y;
        int px, py;
    };
    const row rows[] = {
        // y grows downward: the seven-segment digits' window over a panel.
        {{15, 68, 193, 141}, -3, -4, 84, 68, -3, -4, 0, 0},
        {{15, 68, 193, 141}, -3, -4, 84, 68, 84, 68, 178, 73},
        {{15, 68, 193, 141}, -3, -4, 84, 68, 40.5, 32, 89, 37},
        {{15, 68, 193, 141}, -3, -4, 84, 68, -3, 68, 0, 73},
        // values grow upward: the bottom edge has the smaller value.
        {{0, 0, 10, 100}, 0, 100, 10, 0, 0, 100, 0, 0},
        {{0, 0, 10, 100}, 0, 100, 10, 0, 10, 0, 10, 100},
        {{0, 0, 10, 100}, 0, 100, 10, 0, 5, 50, 5, 50},
        {{0, 0, 10, 100}, 0, 100, 10, 0, 2.5, 0.5, 3, 100},
        {{0, 0, 10, 100}, 0, 100, 10, 0, 12, 121.7, 12, -22},
        // x reversed
        {{0, 0, 10, 100}, 10, 0, 0, 100, 10, 0, 0, 0},
    };
    draw([&] {
        for (const row& r : rows) {
            SCOPED_TRACE(std::to_string(r.x) + "," + std::to_string(r.y));
            gfx_set_viewport(r.view.x1, r.view.y1, r.view.x2, r.view.y2);
            ASSERT_EQ(gfx_set_window(r.left, r.top, r.right, r.bottom), GFX_OK);
            int px = -1, py = -1;
            EXPECT_EQ(gfx_window_to_pixel(r.x, r.y, &px, &py), GFX_OK);
            EXPECT_EQ(px, r.px);
            EXPECT_EQ(py, r.py);
        }
    });
}

TEST_F(gfx_pc, real_coordinate_drawing_lands_on_the_rounded_pixels) {
    draw([] {
        // A plot area with time 0..10 across and values 0..10 upward.
        gfx_set_viewport(50, 50, 60, 60);
        gfx_set_window(0, 10, 10, 0);
        gfx_set_color(4);
        gfx_move_to_w(0, 5);
        gfx_line_to_w(20, 5);             // samples past the period: cut at the right edge
        gfx_line_w(0, 12.17, 10, 12.17);  // above the top: nothing
        gfx_set_color(2);
        gfx_fill_rectangle_w(1, 9, 2.4, 7.6);
        gfx_set_color(14);
        gfx_rectangle_w(6, 2, 9, 0);
    });
    EXPECT_EQ(pixels(49, 49, 61, 61),
              "0000000000000\n"
              "0000000000000\n"
              "0022000000000\n"
              "0022000000000\n"
              "0000000000000\n"
              "0000000000000\n"
              "0444444444440\n"
              "0000000000000\n"
              "0000000000000\n"
              "0000000EEEE00\n"
              "0000000E00E00\n"
              "0000000EEEE00\n"
              "0000000000000\n");
}

TEST_F(gfx_pc, without_a_window_real_coordinates_draw_nothing) {
    std::vector<int> results;
    draw([&] {
        results.push_back(gfx_line_w(0, 0, 5, 5));
        results.push_back(gfx_set_window(0, 3, 10, 3));  // no height: no window
        results.push_back(gfx_fill_rectangle_w(0, 0, 5, 5));
        results.push_back(gfx_set_window(0, 0, 10, 10));
        results.push_back(gfx_set_viewport(0, 0, 100, 100));  // a new drawing area drops the window
        results.push_back(gfx_move_to_w(1, 1));
    });
    EXPECT_EQ(results, (std::vector<int>{GFX_ERR_NO_WINDOW, GFX_ERR_ARGUMENT, GFX_ERR_NO_WINDOW, GFX_OK, GFX_OK,
                                         GFX_ERR_NO_WINDOW}));
    std::string blank;
    for (int i = 0; i < 6; ++i) blank += "000000\n";
    EXPECT_EQ(pixels(0, 0, 5, 5), blank);
}

}  // namespace
}  // namespace pc::testing
