// Windows on every display: border, colours and text where the settings put
// them, and removal that gives back exactly what lay beneath.
#include <vector>

#include "tests/kit/kit_fixture.h"

namespace pc::testing {
namespace {

int window_pattern(int x, int y) { return (x * 7 + y * 3 + x * y) % 16; }

void paint_window_pattern() {
    for (int y = 0; y < 350; ++y)
        for (int x = 0; x < 640; ++x) {
            gfx_set_color(window_pattern(x, y));
            gfx_set_pixel(x, y);
        }
}

std::string shown_row(const std::string& screen, int row) {
    size_t at = 0;
    for (int r = 0; r < row && at != std::string::npos; ++r) at = screen.find('\n', at) + 1;
    return screen.substr(at, screen.find('\n', at) - at);
}

TEST(kit_window, the_display_opens_only_on_its_own_mode) {
    struct row {
        adapter_kind adapter;
        int mode, driver, opens;
    };
    const row rows[] = {
        {adapter_kind::ega, GFX_MODE_EGA_HIRES, KIT_DRIVER_EGA_GRAPHICS, 1},
        {adapter_kind::ega, GFX_MODE_COLOR_TEXT, KIT_DRIVER_EGA_GRAPHICS, 0},
        {adapter_kind::ega, GFX_MODE_COLOR_TEXT, KIT_DRIVER_COLOR_TEXT, 1},
        {adapter_kind::mda, GFX_MODE_MONO_TEXT, KIT_DRIVER_MONO_TEXT, 1},
        {adapter_kind::mda, GFX_MODE_MONO_TEXT, KIT_DRIVER_COLOR_TEXT, 0},
        {adapter_kind::ega, GFX_MODE_COLOR_TEXT, 9, 0},
    };
    for (const row& r : rows) {
        test_pc t([&](pc_config& c) { c.video = r.adapter; });
        int opened = -1, driver = -1;
        t.add_program("KIT", [&](int, char**) {
            gfx_set_video_mode(r.mode);
            opened = kit_open_display(r.driver);
            driver = kit_display_driver();
            return 0;
        });
        ASSERT_EQ(t.run("wait-prompt\ntype \"kit\\r\"\nwait-prompt\n"), 0) << t.failure();
        EXPECT_EQ(opened, r.opens) << r.mode << " " << r.driver;
        EXPECT_EQ(driver, r.opens ? r.driver : 0);
    }
}

// Two overlapping windows over a picture, the program's drawing area set
// elsewhere: each shows its border and text, and removing them gives back the
// picture pixel for pixel.
TEST(kit_window, a_graphics_window_shows_its_border_and_text_and_leaves_every_pixel_as_it_was) {
    kit_pc k;
    std::string shown, after;
    uint8_t blank_cell = 0;
    bool blank_pixels_red = true;
    k.run([&] {
        paint_window_pattern();
        gfx_set_viewport(300, 200, 400, 300);
        gfx_set_clip_region(300, 200, 400, 300);
        kit_window* outer = boxed_window(10, 26, 2, 25);
        kit_window_add_text(outer, 0, 1, "WARNING:");
        kit_window_add_text(outer, 1, 1, "GridWard TSR suspended!");
        kit_window* inner = boxed_window(11, 40, 1, 10);
        kit_window_set_colors(inner, 0x07, 0x0F, 0x70, 0, 0);
        kit_window_add_text(inner, 0, 0, "inner");
        EXPECT_EQ(kit_window_paint(outer, KIT_PAINT_ALL), 1);
        EXPECT_EQ(kit_window_paint(inner, KIT_PAINT_ALL), 1);
        shown = k.screen();
        blank_cell = k.t.pc().adapter.shadow_screen().attrs[11][37];
        for (int y = 11 * 14; y < 12 * 14; ++y)
            for (int x = 37 * 8; x < 38 * 8; ++x) blank_pixels_red &= k.planes().pixel(x, y) == 4;
        kit_window_remove(inner);
        kit_window_destroy(outer);
        after = k.screen();
    });
    EXPECT_EQ(shown_row(shown, 10), std::string(26, ' ') + "┌─────────────────────────┐");
    EXPECT_EQ(shown_row(shown, 11), std::string(26, ' ') + "│ WARNING:    ┌──────────┐│");
    EXPECT_EQ(shown_row(shown, 12), std::string(26, ' ') + "│ GridWard TSR│inner     ││");
    EXPECT_EQ(shown_row(shown, 13), std::string(26, ' ') + "└─────────────└──────────┘┘");
    EXPECT_EQ(blank_cell, 0x4F);
    EXPECT_TRUE(blank_pixels_red);
    EXPECT_EQ(after.find_first_not_of(" \n"), std::string::npos) << after;
    for (int y = 0; y < 350; ++y)
        for (int x = 0; x < 640; ++x) ASSERT_EQ(k.planes().pixel(x, y), window_pattern(x, y)) << x << "," << y;
}

// The text drivers keep what lay beneath in video memory: characters and
// attributes come back; monochrome writes the mapped attributes.
TEST(kit_window, text_windows_restore_the_cells_beneath_and_monochrome_maps_attributes) {
    struct row {
        adapter_kind adapter;
        int driver;
        uint16_t segment;
        uint8_t written;  // what attribute 0x4F lands as
    };
    const row rows[] = {
        {adapter_kind::ega, KIT_DRIVER_COLOR_TEXT, 0xB800, 0x4F},
        {adapter_kind::mda, KIT_DRIVER_MONO_TEXT, 0xB000, 0x70},
    };
    for (const row& r : rows) {
        kit_pc k({r.adapter, r.driver, false});
        uint16_t corner = 0, restored_ok = 1;
        k.run([&] {
            for (uint16_t i = 0; i < 2000; ++i) crt::poke(r.segment, uint16_t(i * 2), uint16_t(('A' + i % 26) | (i % 128) << 8));
            kit_map_attribute(0x4F, 7, 0);
            kit_window* w = boxed_window(3, 5, 4, 20);
            kit_window_paint(w, KIT_PAINT_ALL);
            corner = crt::peek(r.segment, uint16_t((3 * 80 + 5) * 2));
            kit_window_destroy(w);
            for (uint16_t i = 0; i < 2000; ++i)
                if (crt::peek(r.segment, uint16_t(i * 2)) != uint16_t(('A' + i % 26) | (i % 128) << 8)) restored_ok = 0;
        });
        EXPECT_EQ(corner, uint16_t(0xDA | r.written << 8)) << r.driver;
        EXPECT_EQ(restored_ok, 1) << r.driver;
    }
}

}  // namespace
}  // namespace pc::testing
