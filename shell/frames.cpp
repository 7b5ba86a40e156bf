/*
 * Draws the bevelled frames and the background of the graphics screens in fixed pixel coordinates.
 * The frames all go through draw_frame, which shades by a flood fill bounded by light grey lines,
 * so its drawing order matters.
 */
#include "shell/frames.h"

#include "pc/gfx/gfx.h"
#include "shell/messages.h"
#include "shell/screen_area.h"

namespace gridward {

namespace {
enum { black = 0, blue = 1, light_grey = 7, dark_grey = 8, white = 15 };

void draw_framed(const frame_places& f) { draw_frame(f.outer, f.inner, f.fill); }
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
    // The fill spreads until it meets light grey, so both borders and the two cutting lines must
    // already be there. The remaining corner lines come after it: the bottom right one would
    // otherwise stop the shading halfway.
    gfx_flood_fill(fill.x, fill.y, light_grey);
    gfx_set_color(light_grey);
    gfx_line(outer.left, outer.top, inner.left, inner.top);
    gfx_line(outer.right, outer.bottom, inner.right, inner.bottom);
}

void draw_panel_frames(frame_rect panel_edges[panel_count]) {
    for (int p = 0; p < panel_count; ++p) {
        // Panel 4 is row 1, column 1: outer (216, 182) to (423, 307), inner (230, 194) to (409,
        // 295), filled from (421, 186).
        int row = p / 3, column = p % 3;
        frame_rect outer{216 * column, 42 + 140 * row, 216 * column + 207, 42 + 140 * row + 125};
        frame_rect inner{outer.left + 14, outer.top + 12, outer.left + 193, outer.bottom - 12};
        panel_edges[p] = inner;
        draw_frame(outer, inner, frame_point{outer.right - 2, outer.top + 4});
    }
}

void draw_detail_frame() { draw_framed(detail_frame); }

void draw_text_view_frame() { draw_framed(text_view_frame); }

void restore_main_background() {
    gfx_set_viewport_whole_screen();
    gfx_set_color(blue);
    gfx_fill_rectangle(0, 14, 639, 313);
    gfx_set_color(black);
    for (int k = 1; k <= 22; ++k) gfx_line(0, 14 * k + 7, 639, 14 * k + 7);
}

uint16_t save_help_area() {
    uint16_t segment = save_screen_area(help_area);
    if (!segment) ring_bell();
    return segment;
}

}  // namespace gridward
