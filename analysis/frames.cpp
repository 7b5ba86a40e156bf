#include "analysis/frames.h"

#include "pc/crt/crt.h"
#include "pc/crt/stdio.h"
#include "pc/gfx/gfx.h"

namespace gridward {

namespace {
enum { black = 0, blue = 1, light_grey = 7, dark_grey = 8, white = 15 };

void mouse_pointer(bool show) {
    crt::regs r;
    r.ax = show ? 1 : 2;
    crt::int86(0x33, &r, &r);
}
}  // namespace

void draw_frame(const frame_rect& outer, const frame_rect& inner, frame_point fill) {
    gfx_set_color(white);
    gfx_fill_rectangle(outer.left, outer.top, outer.right, outer.bottom);
    gfx_set_color(light_grey);
    gfx_rectangle(outer.left, outer.top, outer.right, outer.bottom);
    gfx_rectangle(inner.left, inner.top, inner.right, inner.bottom);
    // These two corner lines cut the bevel into the half the fill shades and
    // the half that stays white.
    gfx_line(outer.left, outer.bottom, inner.left, inner.bottom);
    gfx_line(outer.right, outer.top, inner.right, inner.top);
    gfx_set_color(black);
    gfx_fill_rectangle(inner.left + 1, inner.top + 1, inner.right - 1, inner.bottom - 1);
    gfx_set_color(dark_grey);
    gfx_flood_fill(fill.x, fill.y, light_grey);
    gfx_set_color(light_grey);
    gfx_line(outer.left, outer.top, inner.left, inner.top);
    gfx_line(outer.right, outer.bottom, inner.right, inner.bottom);
}

void draw_panel_frames(frame_rect panel_edges[panel_count]) {
    for (int p = 0; p < panel_count; ++p) {
        int row = p / 3, column = p % 3;
        frame_rect outer{216 * column, 42 + 140 * row, 216 * column + 207, 42 + 140 * row + 125};
        frame_rect inner{outer.left + 14, outer.top + 12, outer.left + 193, outer.bottom - 12};
        panel_edges[p] = inner;
        draw_frame(outer, inner, frame_point{outer.right - 2, outer.top + 4});
    }
}

void draw_detail_frame() { draw_frame({72, 42, 567, 307}, {111, 69, 528, 280}, {563, 50}); }

void draw_text_view_frame() { draw_frame({8, 28, 631, 307}, {48, 56, 591, 279}, {627, 36}); }

void restore_main_background() {
    gfx_set_viewport_whole_screen();
    gfx_set_color(blue);
    gfx_fill_rectangle(0, 14, 639, 313);
    gfx_set_color(black);
    for (int k = 1; k <= 22; ++k) gfx_line(0, 14 * k + 7, 639, 14 * k + 7);
}

uint16_t save_help_area() {
    long size = gfx_image_size(help_area.left, help_area.top, help_area.right, help_area.bottom);
    gfx_set_viewport_whole_screen();
    uint16_t segment = 0;
    if (crt::allocmem(uint16_t(size / 16 + 1), &segment) != -1) {
        crt::printf("\a");
        return 0;
    }
    mouse_pointer(false);
    gfx_get_image(help_area.left, help_area.top, help_area.right, help_area.bottom, pc::far_ptr{segment, 0});
    mouse_pointer(true);
    return segment;
}

}  // namespace gridward
