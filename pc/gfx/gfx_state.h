#pragma once
// What the graphics library keeps between calls, and the coordinate rules every
// drawing call shares. Internal to pc/gfx.
#include <cstdint>

#include "pc/devices/video_adapter.h"
#include "pc/gfx/gfx.h"

namespace gfx_internal {

struct box {
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;  // corners included
    bool empty() const { return x1 > x2 || y1 > y2; }
    bool contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

box intersect(box a, box b);
box screen_box();
box ordered(int x1, int y1, int x2, int y2);

struct state {
    box clip = screen_box();
    box view = screen_box();
    bool window = false;
    double left = 0, top = 0, right = 0, bottom = 0;
    int color = 15, text_color = 15;
    int text_x = 0, text_y = 0;    // screen pixels
    double pos_x = 0, pos_y = 0;   // current position, drawing-area pixels
};

// The adapter of the PC the program runs on.
pc::devices::video_adapter& adapter();
// The library's state for the current mode set: what a mode set (by this library
// or straight through the BIOS) leaves is the fresh state.
state& current();
bool in_graphics();

// Where everything is clipped to now, in screen coordinates.
box drawing_clip(const state& s);
// A real point as drawing-area pixels, not yet rounded; false without a window.
bool window_point(const state& s, double x, double y, double& px, double& py);
// Half up, kept within a range where pixel arithmetic cannot overflow.
int64_t round_pixel(double v);

// Screen coordinates in, clipped to `clip`.
void draw_line(pc::devices::ega_planes& p, int64_t x0, int64_t y0, int64_t x1, int64_t y1, box clip, uint8_t color);
void draw_border(pc::devices::ega_planes& p, box r, box clip, uint8_t color);
void draw_filled(pc::devices::ega_planes& p, box r, box clip, uint8_t color);

}  // namespace gfx_internal
