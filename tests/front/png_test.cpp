// PNG snapshots: the file itself, and the scenario command that writes the screen
// pixel for pixel in every mode, with the current palette.
#include "pc/front/png.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "pc/devices/video_font.h"
#include "pc/crt/crt.h"
#include "pc/gfx/gfx.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

TEST(png_file, writes_what_it_reads_back) {
    rgb_image img;
    img.width = 3;
    img.height = 2;
    img.pixels = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF};
    std::string path = "/tmp/gwpc_png_test_" + std::to_string(::getpid()) + ".png", error;
    ASSERT_TRUE(write_png(path, img, error)) << error;
    rgb_image back;
    ASSERT_TRUE(read_png(path, back, error)) << error;
    std::remove(path.c_str());
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.pixels, img.pixels);
}

TEST(png_file, failures_say_why) {
    rgb_image img;
    img.width = 1;
    img.height = 1;
    img.pixels = {0};
    std::string error;
    EXPECT_FALSE(write_png("/nonexistent/dir/x.png", img, error));
    EXPECT_NE(error.find("/nonexistent/dir/x.png"), std::string::npos) << error;
    rgb_image empty;
    EXPECT_FALSE(write_png("/tmp/never.png", empty, error));
    EXPECT_FALSE(read_png("/nonexistent/x.png", img, error));
}

struct png_snapshot : ::testing::Test {
    // Runs `body` as a program that then waits for a key while the scenario takes
    // a snapshot; the picture read back.
    rgb_image snapshot(testing::test_pc& t, std::function<void()> body) {
        std::string path = t.root() + "/shot.png";
        t.add_program("P", [body](int, char**) {
            body();
            crt::bioskey(0);
            return 0;
        });
        EXPECT_EQ(t.run("wait-prompt\ntype \"p\\r\"\nwait 1s\nsnapshot " + path + "\n"), 0) << t.failure();
        rgb_image img;
        std::string error;
        EXPECT_TRUE(read_png(path, img, error)) << error;
        return img;
    }
};

TEST_F(png_snapshot, palette_remap_reaches_the_png) {
    testing::test_pc t;
    rgb_image img = snapshot(t, [] {
        gfx_set_video_mode(GFX_MODE_EGA_HIRES);
        gfx_set_color(2);
        gfx_fill_rectangle(0, 0, 9, 9);
        gfx_set_color(4);
        gfx_fill_rectangle(10, 0, 19, 9);
        gfx_remap_palette(2, 0, 32, 16);
    });
    ASSERT_EQ(img.width, 640);
    ASSERT_EQ(img.height, 350);
    EXPECT_EQ(img.at(0, 0), 0x008241u);   // 0, 32, 16 on the 0-63 scale
    EXPECT_EQ(img.at(9, 9), 0x008241u);
    EXPECT_EQ(img.at(10, 0), 0xAA0000u);  // standard red
    EXPECT_EQ(img.at(639, 349), 0x000000u);
}

TEST_F(png_snapshot, text_modes_show_the_font) {
    struct row {
        adapter_kind kind;
        int width;
        uint32_t fg;
    };
    const row rows[] = {{adapter_kind::ega, 640, 0xFFFF55}, {adapter_kind::mda, 720, 0xFFFFFF}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.width);
        testing::test_pc t([&](pc_config& c) { c.video = r.kind; });
        rgb_image img = snapshot(t, [] {
            crt::regs go;
            go.ah = 0x02;
            go.dh = 24;
            go.dl = 70;
            crt::int86(0x10, &go, &go);
            crt::pokeb(crt::peek(0x40, 0x63) == 0x3B4 ? 0xB000 : 0xB800, 0, 'G');
            crt::pokeb(crt::peek(0x40, 0x63) == 0x3B4 ? 0xB000 : 0xB800, 1, 0x0E | 0x08);
        });
        ASSERT_EQ(img.width, r.width);
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 8; ++x) {
                bool on = cp437_font_8x14[uint8_t('G')][y] & (0x80 >> x);
                ASSERT_EQ(img.at(x, y), on ? r.fg : 0u) << x << "," << y;
            }
    }
}

TEST(png_script, snapshot_needs_a_file_it_can_write) {
    testing::test_pc t;
    EXPECT_EQ(t.run("wait-prompt\nsnapshot /nonexistent/dir/s.png\n"), 1);
    EXPECT_NE(t.failure().find("cannot write /nonexistent/dir/s.png"), std::string::npos) << t.failure();
}

}  // namespace
}  // namespace pc
