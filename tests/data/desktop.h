#pragma once
// What gridward puts on the screen around its windows at start-up, for tests
// that show the shipped screens in their setting: the monochrome attribute map,
// the grey lines with the logo, and the bottom strip.
#include <cstdint>
#include <vector>

#include "pc/crt/crt.h"
#include "pc/crt/stdio.h"
#include "pc/gfx/gfx.h"
#include "pc/kit/kit_display.h"
#include "pc/kit/kit_window.h"

namespace pc::testing {

// Background 0 stays black, any other grey; foregrounds 0 and 8 black, 1-7 grey,
// 9-15 bright.
inline void map_mono_attributes() {
    for (int b = 0; b < 8; ++b)
        for (int f = 0; f < 16; ++f)
            kit_map_attribute(uint8_t(b * 16 + f), b ? 7 : 0, f == 0 || f == 8 ? 0 : f < 8 ? 7 : 15);
}

// The next `bytes` of the logo file put at (x, y); nothing when the file is short.
inline void put_logo_block(crt::FILE* f, long bytes, int x, int y) {
    std::vector<uint8_t> data(static_cast<size_t>(bytes));
    uint16_t segment = 0;
    if (crt::fread(data.data(), 1, data.size(), f) != data.size()) return;
    if (crt::allocmem(uint16_t((bytes + 15) / 16), &segment) != -1) return;  // -1: allocated
    crt::movedata_to(crt::MK_FP(segment, 0), data.data(), uint16_t(bytes));
    gfx_put_image(x, y, crt::MK_FP(segment, 0));
    crt::freemem(segment);
}

inline crt::FILE*& logo_file() {
    static crt::FILE* f = nullptr;
    return f;
}

// The grey lines and the logo; the file stays open for the bottom strip.
inline void draw_logo_top() {
    gfx_set_clip_region(0, 0, 639, 349);
    gfx_remap_palette(2, 0, 32, 16);
    gfx_set_color(7);
    for (int y = 3; y < 324; y += 15) gfx_line(0, y, 639, y);
    logo_file() = crt::fopen("C:\\GRIDWARD\\GRIDWARD.LGO", "rb");
    if (!logo_file()) return;
    put_logo_block(logo_file(), 35628, 28, 115);
    put_logo_block(logo_file(), 6404, 0, 324);
}

inline void draw_logo_bottom() {
    gfx_set_color(3);
    gfx_line(0, 321, 639, 321);
    if (!logo_file()) return;
    put_logo_block(logo_file(), 2132, 2, 321);
    put_logo_block(logo_file(), 1108, 539, 321);
    crt::fclose(logo_file());
    logo_file() = nullptr;
}

// The start-up picture again, under the title bar and the menu.
inline void redraw_desktop(kit_window* background, kit_window* menu) {
    gfx_set_color(0);
    gfx_fill_rectangle(0, 0, 639, 349);
    draw_logo_top();
    kit_window_paint(background, KIT_PAINT_ALL);
    draw_logo_bottom();
    kit_window_paint(menu, KIT_PAINT_ALL);
}

}  // namespace pc::testing
