// Image blocks, text with the font, modes and the library's state.
#include <vector>

#include "pc/devices/video_font.h"
#include "pc/crt/crt.h"
#include "tests/gfx/gfx_fixture.h"

namespace pc::testing {
namespace {

// For coordinates of 0 or more the result is a colour from 0 to 15; (13, 7) gives 203 % 16 = 11.
// The pattern repeats after 16 pixels both ways, so a picture moved by a multiple of 16 would look
// unmoved.
int pattern(int x, int y) { return (x * 7 + y * 3 + x * y) % 16; }

// Leaves the last pixel's colour current, so callers set their own colour before they draw again.
void paint_pattern() {
    for (int y = 0; y < 350; ++y)
        for (int x = 0; x < 640; ++x) {
            gfx_set_color(pattern(x, y));
            gfx_set_pixel(x, y);
        }
}

// A DOS block big enough for `bytes`.
far_ptr dos_block(long bytes) {
    uint16_t seg = 0;
    // DOS allocates in paragraphs of 16 bytes, and allocmem returns -1 for success. The + 1 covers
    // the remainder: 112004 bytes need 7000.25 paragraphs and get 7001.
    EXPECT_EQ(crt::allocmem(uint16_t(bytes / 16 + 1), &seg), -1);
    // The block starts at offset 0 of its segment, and the caller frees it through `seg`.
    return far_ptr{seg, 0};
}

TEST(gfx_images, size_of_a_block) {
    struct row {
        int x1, y1, x2, y2;
        long bytes;
    };
    // The size is 4 bytes of header plus, for a row, four planes of width / 8 bytes rounded up.
    // 584 x 122 gives 4 + 73 * 4 * 122 = 35628; 9 pixels need 2 bytes a plane, so 4 + 2 * 4 = 12.
    const row rows[] = {
        {28, 115, 611, 236, 35628},  // 584 x 122
        {0, 324, 639, 343, 6404},    // 640 x 20
        {192, 84, 447, 251, 21508},  // the help area: 256 x 168
        {5, 5, 5, 5, 8},
        {13, 0, 5, 0, 12},           // 9 wide, corners in either order
        {0, 0, 639, 349, 112004},
        {0, 0, 640, 10, GFX_ERR_ARGUMENT},
    };
    for (const row& r : rows) EXPECT_EQ(gfx_image_size(r.x1, r.y1, r.x2, r.y2), r.bytes) << r.x1 << "," << r.y1;
}

TEST_F(gfx_pc, an_image_block_holds_the_header_and_four_planes_a_row) {
    std::vector<uint8_t> bytes;
    draw([&] {
        // Nine pixels: colours 1, 2, 4, 8, 15, 0, 0, 0 and 3.
        const int colours[9] = {1, 2, 4, 8, 15, 0, 0, 0, 3};
        for (int i = 0; i < 9; ++i) {
            gfx_set_color(colours[i]);
            gfx_set_pixel(30 + i, 40);
        }
        far_ptr block = dos_block(gfx_image_size(30, 40, 38, 40));
        // A failed ASSERT inside the lambda leaves the lambda alone: the test goes on after
        // draw(), here with `bytes` still empty.
        ASSERT_EQ(gfx_get_image(30, 40, 38, 40, block), GFX_OK);
        bytes.resize(12);
        crt::movedata_from(bytes.data(), block, 12);
        crt::freemem(block.seg);
    });
    // The header is two words, low byte first. Then come planes 0 to 3, two bytes for nine pixels,
    // the leftmost pixel in the top bit. Plane 0 has pixels 0, 4 and 8 (colours 1, 15 and 3),
    // which gives 0x88, 0x80. Although x = 30 lies inside a screen byte, the block's bits start at
    // the rectangle's own left edge.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{36, 0, 1, 0,  // width x 4, height
                                           0x88, 0x80, 0x48, 0x80, 0x28, 0x00, 0x18, 0x00}));
}

TEST_F(gfx_pc, copy_and_put_back_restore_every_pixel) {
    draw([&] {
        paint_pattern();
        // An unaligned rectangle: its edges fall inside plane bytes.
        long size = gfx_image_size(13, 7, 77, 40);
        far_ptr block = dos_block(size);
        ASSERT_EQ(gfx_get_image(13, 7, 77, 40, block), GFX_OK);
        // Wiping the screen first means that a pattern pixel found later can have come from
        // nowhere but the block.
        gfx_set_color(0);
        gfx_fill_rectangle(0, 0, 639, 349);
        ASSERT_EQ(gfx_put_image(13, 7, block), GFX_OK);
        for (int y = 0; y < 350; ++y)
            for (int x = 0; x < 640; ++x) {
                // 65 pixels take 9 bytes a plane and leave 7 spare bits, which must not show as
                // colour to the right of x = 77.
                bool inside = x >= 13 && x <= 77 && y >= 7 && y <= 40;
                ASSERT_EQ(gfx_get_pixel(x, y), inside ? pattern(x, y) : 0) << x << "," << y;
            }
        // Put elsewhere, at another bit offset: the same picture moved.
        ASSERT_EQ(gfx_put_image(101, 200, block), GFX_OK);
        // 33 and 64 are the height and width less one: 40 - 7 and 77 - 13.
        for (int y = 0; y <= 33; ++y)
            for (int x = 0; x <= 64; ++x) ASSERT_EQ(gfx_get_pixel(101 + x, 200 + y), pattern(13 + x, 7 + y));
        crt::freemem(block.seg);
    });
}

TEST_F(gfx_pc, the_whole_screen_fits_one_block_past_64k) {
    draw([&] {
        paint_pattern();
        // 112004 bytes are more than a 16-bit offset reaches. With 320 bytes a row after the
        // header, row 204 runs from offset 65284 to 65603 and so straddles the 64K mark.
        far_ptr block = dos_block(gfx_image_size(0, 0, 639, 349));
        ASSERT_EQ(gfx_get_image(0, 0, 639, 349, block), GFX_OK);
        gfx_set_color(0);
        gfx_fill_rectangle(0, 0, 639, 349);
        ASSERT_EQ(gfx_put_image(0, 0, block), GFX_OK);
        crt::freemem(block.seg);
    });
    // Every seventh row keeps the check quick, and rows 210 to 343 lie wholly past the 64K mark.
    // Row 349 is not a multiple of 7, so its last pixel is checked apart.
    for (int y = 0; y < 350; y += 7)
        for (int x = 0; x < 640; ++x) ASSERT_EQ(pixel(x, y), pattern(x, y)) << x << "," << y;
    EXPECT_EQ(pixel(639, 349), pattern(639, 349));
}

TEST_F(gfx_pc, put_back_is_clipped_and_never_wraps) {
    draw([&] {
        gfx_set_color(12);
        gfx_fill_rectangle(0, 0, 19, 9);
        far_ptr block = dos_block(gfx_image_size(0, 0, 19, 9));
        gfx_get_image(0, 0, 19, 9, block);
        gfx_put_image(630, 345, block);  // runs off the right and bottom edges
        gfx_set_viewport(300, 100, 304, 103);
        // Coordinates count from the drawing area's corner, so the block would cover x 298 to 317
        // and y 98 to 107; the 5 x 4 area at (300, 100) is what remains.
        gfx_put_image(-2, -2, block);    // and the drawing area cuts it
        // Overwrites the header with a width and height of 0, which gfx_put_image must refuse.
        crt::movedata_to(block, "\0\0\0\0", 4);
        EXPECT_EQ(gfx_put_image(0, 0, block), GFX_ERR_ARGUMENT);
        crt::freemem(block.seg);
    });
    EXPECT_EQ(pixel(639, 349), 12);
    EXPECT_EQ(pixel(629, 345), 0);
    EXPECT_EQ(pixel(0, 10), 0);  // nothing came round to the left or top
    EXPECT_EQ(pixel(9, 1), 12);
    EXPECT_EQ(pixel(20, 1), 0);
    EXPECT_EQ(pixels(299, 99, 305, 104),
              "0000000\n"
              "0CCCCC0\n"
              "0CCCCC0\n"
              "0CCCCC0\n"
              "0CCCCC0\n"
              "0000000\n");
}

TEST_F(gfx_pc, line_planes_for_print_and_export) {
    unsigned char planes[4][80] = {};
    draw([&] {
        gfx_set_color(5);  // planes 0 and 2
        gfx_line(8, 20, 15, 20);
        gfx_set_color(8);
        gfx_set_pixel(639, 20);
        ASSERT_EQ(gfx_read_line_planes(20, planes), GFX_OK);
        EXPECT_EQ(gfx_read_line_planes(350, planes), GFX_ERR_ARGUMENT);
    });
    // Pixels 8 to 15 are exactly byte 1 of the row, and pixel 639 is the lowest bit of byte 79.
    // Colour 8 sets plane 3 alone.
    EXPECT_EQ(planes[0][1], 0xFF);
    EXPECT_EQ(planes[1][1], 0x00);
    EXPECT_EQ(planes[2][1], 0xFF);
    EXPECT_EQ(planes[3][79], 0x01);
    EXPECT_EQ(planes[0][79], 0x00);
}

// ---- text ----

TEST_F(gfx_pc, text_at_row_and_column_paints_whole_cells) {
    draw([] {
        // A background of colour 1 shows whether the text paints its cells' unlit pixels with 0.
        gfx_set_color(1);
        gfx_fill_rectangle(0, 0, 639, 349);
        gfx_set_text_color(7);
        gfx_set_text_position(17, 30);
        gfx_out_text("Normal");
        // The literal is split because C is a hex digit and would otherwise be taken into the \x
        // escape.
        gfx_out_text("\xF8" "C");  // the text position moved on
    });
    for (int i = 0; i < 8; ++i) {
        uint8_t c = uint8_t("Normal\xF8" "C"[i]);
        for (int r = 0; r < 14; ++r)
            for (int b = 0; b < 8; ++b) {
                // Row 17, column 30 count from 1, so the first 8 x 14 cell starts at pixel (232,
                // 224). The top bit of a font byte is its leftmost pixel.
                bool on = cp437_font_8x14[c][r] & (0x80 >> b);
                ASSERT_EQ(pixel((29 + i) * 8 + b, 16 * 14 + r), on ? 7 : 0) << "character " << i;
            }
    }
    EXPECT_EQ(pixel(29 * 8 - 1, 16 * 14), 1);
    std::string row = t.pc().screen_text();
    // Character 0xF8 of code page 437 is the degree sign, C2 B0 in UTF-8.
    EXPECT_NE(row.find("\n" + std::string(29, ' ') + "Normal\xC2\xB0" "C\n"), std::string::npos) << row;
}

TEST_F(gfx_pc, text_positions_are_screen_positions_and_only_the_clip_region_cuts_them) {
    draw([] {
        gfx_set_viewport(400, 200, 500, 300);  // the drawing area neither moves nor cuts text
        gfx_set_text_color(15);
        gfx_set_text_position(1, 1);
        gfx_out_text("Top");
        gfx_set_clip_region(0, 0, 639, 30);
        gfx_set_text_position(3, 1);  // rows 28..41: cut at y 30
        gfx_out_text("Cut");
        gfx_set_clip_region(0, 0, 639, 349);
        gfx_set_text_pixel_position(3, 100);  // between cells: drawn, not readable as text
        gfx_out_text("Off");
    });
    EXPECT_NE(pixels(0, 0, 23, 13).find('F'), std::string::npos);
    EXPECT_EQ(pixels(0, 31, 23, 41).find('F'), std::string::npos);
    EXPECT_NE(pixels(3, 100, 26, 113).find('F'), std::string::npos);
    std::string text = t.pc().screen_text();
    EXPECT_EQ(text.substr(0, 4), "Top\n");
    EXPECT_EQ(text.find("Cut"), std::string::npos);
    EXPECT_EQ(text.find("Off"), std::string::npos);
}

TEST_F(gfx_pc, screen_text_follows_what_the_pixels_show) {
    std::vector<std::string> seen;
    draw([&] {
        gfx_set_text_color(7);
        gfx_set_text_position(10, 5);
        gfx_out_text("Menu");
        // Text row 10 covers y 126 to 139, so the block saves the full width of the row while it
        // still shows "Menu".
        far_ptr block = dos_block(gfx_image_size(0, 126, 639, 139));
        gfx_get_image(0, 126, 639, 139, block);
        gfx_set_text_position(10, 5);
        gfx_set_text_color(14);
        gfx_out_text("Help");  // a window over the menu
        // The text is read while the program runs, since after draw() just the last picture is
        // left.
        seen.push_back(t.pc().screen_text());
        gfx_put_image(0, 126, block);  // the window removed: what lay beneath is back
        seen.push_back(t.pc().screen_text());
        gfx_set_color(4);
        gfx_fill_rectangle(32, 126, 47, 139);  // a bar over the first two letters
        seen.push_back(t.pc().screen_text());
        crt::freemem(block.seg);
    });
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NE(seen[0].find("    Help"), std::string::npos);
    EXPECT_NE(seen[1].find("    Menu"), std::string::npos);
    EXPECT_EQ(seen[1].find("Help"), std::string::npos);
    // Six blanks: the four columns before the menu and the two cells under the solid bar.
    EXPECT_NE(seen[2].find("      nu"), std::string::npos);
}

// ---- modes and state ----

struct gfx_on_cga : gfx_pc {
    gfx_on_cga() : gfx_pc(adapter_kind::cga) {}
};

TEST_F(gfx_on_cga, graphics_are_refused_and_nothing_draws) {
    std::vector<int> results;
    gfx_video_config cfg{};
    draw(
        [&] {
            results.push_back(gfx_set_video_mode(GFX_MODE_EGA_HIRES));
            results.push_back(gfx_line(0, 0, 10, 10));
            results.push_back(gfx_out_text("x"));
            results.push_back(gfx_remap_palette(2, 0, 32, 16));
            results.push_back(gfx_set_video_mode(GFX_MODE_COLOR_TEXT));
            gfx_get_video_config(&cfg);
        },
        false);
    EXPECT_EQ(results, (std::vector<int>{GFX_ERR_MODE, GFX_ERR_MODE, GFX_ERR_MODE, GFX_ERR_ADAPTER, GFX_OK}));
    EXPECT_EQ(cfg.mode, 3);
    EXPECT_EQ(cfg.adapter, GFX_ADAPTER_CGA);
    EXPECT_EQ(cfg.graphics, 0);
    EXPECT_EQ(cfg.text_columns, 80);
    EXPECT_EQ(t.pc().b.video.mode(), 3);
}

TEST_F(gfx_pc, every_mode_set_starts_afresh) {
    gfx_video_config before{}, after{};
    std::vector<int> results;
    draw([&] {
        gfx_get_video_config(&before);
        gfx_set_color(3);
        gfx_set_viewport(100, 100, 110, 110);
        gfx_set_window(0, 0, 1, 1);
        gfx_remap_palette(2, 0, 32, 16);
        // Palette index 16, like colour 16 below, is one past the last of the 16 colours.
        results.push_back(gfx_remap_palette(16, 0, 0, 0));
        results.push_back(gfx_remap_palette(1, 64, 0, 0));
        results.push_back(gfx_set_color(16));
        results.push_back(gfx_set_video_mode(GFX_MODE_EGA_HIRES));
        results.push_back(gfx_get_color());
        // The window set above must be gone after the mode set, so a move in window coordinates is
        // refused.
        results.push_back(gfx_move_to_w(0, 0));
        gfx_line(0, 0, 639, 0);  // the whole screen again
        gfx_get_video_config(&after);
    });
    EXPECT_EQ(results, (std::vector<int>{GFX_ERR_ARGUMENT, GFX_ERR_ARGUMENT, GFX_ERR_ARGUMENT, GFX_OK, 15,
                                         GFX_ERR_NO_WINDOW}));
    EXPECT_EQ(pixel(0, 0), 15);
    EXPECT_EQ(pixel(639, 0), 15);
    EXPECT_EQ(t.pc().adapter.palette().entry(2), devices::ega_palette::standard(2));
    EXPECT_EQ(before.mode, 0x10);
    EXPECT_EQ(before.adapter, GFX_ADAPTER_EGA);
    EXPECT_EQ(before.graphics, 1);
    EXPECT_EQ(before.x_pixels, 640);
    EXPECT_EQ(before.y_pixels, 350);
    EXPECT_EQ(before.colors, 16);
    EXPECT_EQ(after.mode, 0x10);
}

}  // namespace
}  // namespace pc::testing
