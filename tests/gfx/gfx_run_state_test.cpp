// What the graphics library keeps belongs to the run of a program: a second
// start of the same program finds it as a mode set leaves it, though no mode was
// set in between, and a resident program's handler draws with its own.
#include <gtest/gtest.h>

#include <string>

#include "pc/devices/video_font.h"
#include "pc/crt/crt.h"
#include "pc/gfx/gfx.h"
#include "tests/support/test_pc.h"

namespace pc::testing {
namespace {

TEST(gfx_run_state, a_second_start_of_a_program_finds_the_library_afresh) {
    test_pc t;
    int starts = 0, mode = -1, color = -1, window = 0;
    t.add_program("DRAW", [&](int, char**) {
        if (++starts == 1) {
            EXPECT_EQ(gfx_set_video_mode(GFX_MODE_EGA_HIRES), GFX_OK);
            gfx_set_color(4);
            gfx_set_text_color(2);
            gfx_set_clip_region(0, 0, 9, 9);
            gfx_set_viewport(100, 100, 200, 200);
            gfx_set_window(0, 0, 1, 1);
            gfx_move_to(50, 50);
            gfx_set_text_position(10, 10);
            return 0;
        }
        gfx_video_config c{};
        gfx_get_video_config(&c);
        mode = c.mode;
        color = gfx_get_color();
        window = gfx_move_to_w(0, 0);
        gfx_line_to(639, 349);  // from (0, 0) across the whole screen
        gfx_out_text("A");      // at row 1, column 1
        crt::bioskey(0);        // the prompt would draw over the picture
        return 0;
    });
    ASSERT_EQ(t.run("wait-prompt\ntype \"draw\\r\"\nwait-prompt\ntype \"draw\\r\"\nwait 1s\n"), 0) << t.failure();
    ASSERT_EQ(starts, 2);
    EXPECT_EQ(mode, GFX_MODE_EGA_HIRES);
    EXPECT_EQ(color, 15);
    EXPECT_EQ(window, GFX_ERR_NO_WINDOW);
    const devices::ega_planes& p = t.pc().adapter.planes();
    EXPECT_EQ(p.pixel(639, 349), 15);  // neither the old clip region nor the old drawing area
    // The top-left cell holds the glyph in colour 15 on colour 0, a hex digit a pixel.
    std::string cell, glyph;
    for (int y = 0; y < GFX_CELL_HEIGHT; ++y)
        for (int x = 0; x < GFX_CELL_WIDTH; ++x) {
            cell += "0123456789ABCDEF"[p.pixel(x, y)];
            glyph += cp437_font_8x14[uint8_t('A')][y] & (0x80 >> x) ? 'F' : '0';
        }
    EXPECT_EQ(cell, glyph);
}

TEST(gfx_run_state, a_resident_programs_handler_draws_with_its_own_state) {
    test_pc t;
    int foreground = -1, resident = -1, foreground_after = -1;
    t.add_program("RES", [&](int, char**) -> int {
        EXPECT_EQ(gfx_set_video_mode(GFX_MODE_EGA_HIRES), GFX_OK);
        gfx_set_color(4);
        crt::setvect(0x60, crt::interrupt_handler([&](crt::regs&) {
            resident = gfx_get_color();
            gfx_set_color(5);
        }));
        crt::keep(0, 0x40);
    });
    t.add_program("FG", [&](int, char**) {
        foreground = gfx_get_color();
        gfx_set_color(9);
        crt::regs r;
        crt::int86(0x60, &r, &r);
        foreground_after = gfx_get_color();
        return 0;
    });
    ASSERT_EQ(t.run("wait-prompt\ntype \"res\\r\"\nwait-prompt\ntype \"fg\\r\"\nwait-prompt\n"), 0) << t.failure();
    EXPECT_EQ(foreground, 15);
    EXPECT_EQ(resident, 4);
    EXPECT_EQ(foreground_after, 9);
}

}  // namespace
}  // namespace pc::testing
