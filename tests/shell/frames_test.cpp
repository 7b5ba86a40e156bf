// The shared frames and backgrounds, pixel for pixel.
#include <gtest/gtest.h>

#include "pc/crt/crt.h"
#include "pc/gfx/gfx.h"
#include "shell/frames.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

using gridward::frame_rect;

// Runs `draw` in EGA graphics in a program and keeps the screen's pixels.
struct drawing {
    testing::test_pc t;
    std::vector<int> pixels;  // 640 x 350 colour indices
    void run(std::function<void()> draw) {
        t.add_program("DRAW", [&, draw](int, char**) {
            gfx_set_video_mode(GFX_MODE_EGA_HIRES);
            draw();
            pixels.resize(640 * 350);
            for (int y = 0; y < 350; ++y)
                for (int x = 0; x < 640; ++x) pixels[size_t(y * 640 + x)] = gfx_get_pixel(x, y);
            return 0;
        });
        ASSERT_EQ(t.run("wait-prompt\ntype \"draw\\r\"\nwait-prompt\n"), 0) << t.failure();
    }
    int at(int x, int y) const { return pixels[size_t(y * 640 + x)]; }
};

TEST(shell_frames, panel_edges_and_the_six_frames) {
    drawing d;
    frame_rect edges[gridward::panel_count];
    d.run([&] { gridward::draw_panel_frames(edges); });
    EXPECT_EQ(edges[0].left, 14);
    EXPECT_EQ(edges[0].top, 54);
    EXPECT_EQ(edges[0].right, 193);
    EXPECT_EQ(edges[0].bottom, 155);
    EXPECT_EQ(edges[5].left, 446);
    EXPECT_EQ(edges[5].top, 194);
    EXPECT_EQ(edges[5].right, 625);
    EXPECT_EQ(edges[5].bottom, 295);
    // Panel 0: outer (0,42)-(207,167), inner (14,54)-(193,155).
    struct row {
        int x, y, colour;
        const char* where;
    };
    const row rows[] = {
        {0, 42, 7, "outer corner"},          {207, 167, 7, "outer corner"},
        {14, 54, 7, "inner corner"},         {100, 100, 0, "inside"},
        {100, 47, 15, "top bevel"},          {6, 100, 15, "left bevel"},
        {200, 100, 8, "right bevel"},        {100, 162, 8, "bottom bevel"},
        {100, 42, 7, "outer border"},        {193, 100, 7, "inner border"},
        {7, 48, 7, "top-left corner line"},  {200, 161, 7, "bottom-right corner line"},
        {208, 100, 0, "outside"},
    };
    for (const row& r : rows) EXPECT_EQ(d.at(r.x, r.y), r.colour) << r.where << " (" << r.x << "," << r.y << ")";
    // Panel 5 sits at the lower right.
    EXPECT_EQ(d.at(432, 182), 7);
    EXPECT_EQ(d.at(639, 307), 7);
    EXPECT_EQ(d.at(530, 240), 0);
}

TEST(shell_frames, detail_and_text_view_frames_have_their_rectangles) {
    struct row {
        void (*draw)();
        frame_rect outer, inner;
    };
    const row rows[] = {
        {gridward::draw_detail_frame, {72, 42, 567, 307}, {111, 69, 528, 280}},
        {gridward::draw_text_view_frame, {8, 28, 631, 307}, {48, 56, 591, 279}},
    };
    for (const row& r : rows) {
        drawing d;
        d.run(r.draw);
        EXPECT_EQ(d.at(r.outer.left, r.outer.top), 7);
        EXPECT_EQ(d.at(r.outer.right, r.outer.bottom), 7);
        EXPECT_EQ(d.at(r.inner.left, r.inner.top), 7);
        EXPECT_EQ(d.at(r.inner.left + 1, r.inner.top + 1), 0);
        EXPECT_EQ(d.at((r.outer.left + r.inner.left) / 2, (r.inner.top + r.inner.bottom) / 2), 15);  // left bevel
        EXPECT_EQ(d.at((r.outer.right + r.inner.right) / 2, (r.inner.top + r.inner.bottom) / 2), 8);  // right bevel
        EXPECT_EQ(d.at(r.outer.left - 1, r.outer.top), 0);
    }
}

TEST(shell_frames, the_main_background_is_blue_with_black_lines_every_14_rows) {
    drawing d;
    d.run([] {
        gfx_set_color(4);
        gfx_fill_rectangle(0, 0, 639, 349);  // red beforehand, to see what is left alone
        gridward::restore_main_background();
    });
    for (int y : {14, 20, 22, 300, 313}) EXPECT_EQ(d.at(320, y), 1) << y;
    for (int y : {21, 35, 301}) EXPECT_EQ(d.at(5, y), 0) << y;
    EXPECT_EQ(d.at(320, 315), 0);  // the last line lies below the blue
    for (int y : {0, 13, 314, 316, 349}) EXPECT_EQ(d.at(320, y), 4) << y;
}

TEST(shell_frames, the_help_area_copy_puts_back_every_pixel) {
    drawing d;
    bool same = false;
    d.run([&] {
        for (int y = 84; y <= 251; ++y) {
            gfx_set_color(y % 16);
            gfx_line(192, y, 447, y);
        }
        uint16_t block = gridward::save_help_area();
        ASSERT_NE(block, 0);
        gfx_set_color(0);
        gfx_fill_rectangle(192, 84, 447, 251);
        gfx_put_image(192, 84, pc::far_ptr{block, 0});
        crt::freemem(block);
        same = true;
        for (int y = 84; y <= 251 && same; ++y)
            for (int x = 192; x <= 447; ++x)
                if (gfx_get_pixel(x, y) != y % 16) same = false;
    });
    EXPECT_TRUE(same);
}

}  // namespace
}  // namespace pc
