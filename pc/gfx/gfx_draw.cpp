// Lines, rectangles and pixels, in drawing-area pixels or through the window.
#include "pc/gfx/gfx_state.h"

using namespace gfx_internal;

namespace {

bool valid_color(int c) { return c >= 0 && c <= 15; }

// A rectangle of drawing-area pixels in screen coordinates, corners in any order.
box on_screen(const state& s, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    return ordered(int(x1 + s.view.x1), int(y1 + s.view.y1), int(x2 + s.view.x1), int(y2 + s.view.y1));
}

int line_between(state& s, double x1, double y1, double x2, double y2) {
    if (!in_graphics()) return GFX_ERR_MODE;
    draw_line(adapter().planes(), round_pixel(x1) + s.view.x1, round_pixel(y1) + s.view.y1,
              round_pixel(x2) + s.view.x1, round_pixel(y2) + s.view.y1, drawing_clip(s), uint8_t(s.color));
    return GFX_OK;
}

int rectangle(state& s, double x1, double y1, double x2, double y2, bool fill) {
    if (!in_graphics()) return GFX_ERR_MODE;
    box r = on_screen(s, round_pixel(x1), round_pixel(y1), round_pixel(x2), round_pixel(y2));
    if (fill)
        draw_filled(adapter().planes(), r, drawing_clip(s), uint8_t(s.color));
    else
        draw_border(adapter().planes(), r, drawing_clip(s), uint8_t(s.color));
    return GFX_OK;
}

// Both corners of a real rectangle as drawing-area pixels (unrounded).
bool window_corners(const state& s, double& x1, double& y1, double& x2, double& y2) {
    return window_point(s, x1, y1, x1, y1) && window_point(s, x2, y2, x2, y2);
}

}  // namespace

int gfx_set_color(int color) {
    if (!valid_color(color)) return GFX_ERR_ARGUMENT;
    current().color = color;
    return GFX_OK;
}

int gfx_get_color(void) { return current().color; }

int gfx_move_to(int x, int y) {
    state& s = current();
    s.pos_x = x;
    s.pos_y = y;
    return GFX_OK;
}

int gfx_line_to(int x, int y) {
    state& s = current();
    int r = line_between(s, s.pos_x, s.pos_y, x, y);
    s.pos_x = x;
    s.pos_y = y;
    return r;
}

int gfx_line(int x1, int y1, int x2, int y2) {
    state& s = current();
    int r = line_between(s, x1, y1, x2, y2);
    s.pos_x = x2;
    s.pos_y = y2;
    return r;
}

int gfx_rectangle(int x1, int y1, int x2, int y2) { return rectangle(current(), x1, y1, x2, y2, false); }

int gfx_fill_rectangle(int x1, int y1, int x2, int y2) { return rectangle(current(), x1, y1, x2, y2, true); }

int gfx_move_to_w(double x, double y) {
    state& s = current();
    double px, py;
    if (!window_point(s, x, y, px, py)) return GFX_ERR_NO_WINDOW;
    s.pos_x = px;
    s.pos_y = py;
    return GFX_OK;
}

int gfx_line_to_w(double x, double y) {
    state& s = current();
    double px, py;
    if (!window_point(s, x, y, px, py)) return GFX_ERR_NO_WINDOW;
    int r = line_between(s, s.pos_x, s.pos_y, px, py);
    s.pos_x = px;
    s.pos_y = py;
    return r;
}

int gfx_line_w(double x1, double y1, double x2, double y2) {
    state& s = current();
    if (!window_corners(s, x1, y1, x2, y2)) return GFX_ERR_NO_WINDOW;
    int r = line_between(s, x1, y1, x2, y2);
    s.pos_x = x2;
    s.pos_y = y2;
    return r;
}

int gfx_rectangle_w(double x1, double y1, double x2, double y2) {
    state& s = current();
    if (!window_corners(s, x1, y1, x2, y2)) return GFX_ERR_NO_WINDOW;
    return rectangle(s, x1, y1, x2, y2, false);
}

int gfx_fill_rectangle_w(double x1, double y1, double x2, double y2) {
    state& s = current();
    if (!window_corners(s, x1, y1, x2, y2)) return GFX_ERR_NO_WINDOW;
    return rectangle(s, x1, y1, x2, y2, true);
}

int gfx_set_pixel(int x, int y) {
    state& s = current();
    if (!in_graphics()) return GFX_ERR_MODE;
    int sx = x + s.view.x1, sy = y + s.view.y1;
    if (drawing_clip(s).contains(sx, sy)) adapter().planes().set_pixel(sx, sy, uint8_t(s.color));
    return GFX_OK;
}

int gfx_get_pixel(int x, int y) {
    state& s = current();
    if (!in_graphics()) return GFX_ERR_MODE;
    int sx = x + s.view.x1, sy = y + s.view.y1;
    if (!pc::devices::ega_planes::inside(sx, sy)) return GFX_ERR_ARGUMENT;
    return adapter().planes().pixel(sx, sy);
}
