// Modes, the palette, and where drawing goes: clip region, drawing area, window.
#include <cmath>

#include "pc/crt/crt.h"
#include "pc/gfx/gfx_state.h"

using namespace gfx_internal;

namespace {

int bios_mode(int* columns = nullptr) {
    crt::regs r;
    r.ah = 0x0F;
    crt::int86(0x10, &r, &r);
    if (columns) *columns = r.ah;
    return r.al;
}

// As a program finds out: an EGA answers the EGA information call; otherwise the
// equipment word tells monochrome from colour.
int probe_adapter() {
    crt::regs r;
    r.ah = 0x12;
    r.bl = 0x10;
    crt::int86(0x10, &r, &r);
    if (r.bl != 0x10) return GFX_ADAPTER_EGA;
    crt::regs e;
    crt::int86(0x11, &e, &e);
    return (e.ax & 0x30) == 0x30 ? GFX_ADAPTER_MDA : GFX_ADAPTER_CGA;
}

}  // namespace

int gfx_set_video_mode(int mode) {
    if (mode < 0 || mode > 0x7F) return GFX_ERR_ARGUMENT;
    crt::regs r;
    r.ah = 0x00;
    r.al = uint8_t(mode);
    crt::int86(0x10, &r, &r);
    if (bios_mode() != mode) return GFX_ERR_MODE;
    current();  // a fresh state for the new mode
    return GFX_OK;
}

void gfx_get_video_config(gfx_video_config* c) {
    if (!c) return;
    int columns = 0;
    c->mode = bios_mode(&columns);
    c->adapter = probe_adapter();
    c->graphics = in_graphics() ? 1 : 0;
    c->x_pixels = c->graphics ? GFX_SCREEN_WIDTH : 0;
    c->y_pixels = c->graphics ? GFX_SCREEN_HEIGHT : 0;
    c->text_columns = columns;
    c->text_rows = 25;
    c->colors = c->adapter == GFX_ADAPTER_MDA ? 2 : 16;
}

int gfx_remap_palette(int index, int red, int green, int blue) {
    auto level = [](int v) { return v >= 0 && v <= 63; };
    if (index < 0 || index > 15 || !level(red) || !level(green) || !level(blue)) return GFX_ERR_ARGUMENT;
    if (probe_adapter() != GFX_ADAPTER_EGA) return GFX_ERR_ADAPTER;
    crt::regs r;
    r.ax = 0x1010;
    r.bx = uint16_t(index);
    r.dh = uint8_t(red);
    r.ch = uint8_t(green);
    r.cl = uint8_t(blue);
    crt::int86(0x10, &r, &r);
    return GFX_OK;
}

int gfx_set_clip_region(int x1, int y1, int x2, int y2) {
    box b = intersect(ordered(x1, y1, x2, y2), screen_box());
    if (b.empty()) return GFX_ERR_ARGUMENT;
    current().clip = b;
    return GFX_OK;
}

int gfx_set_viewport(int x1, int y1, int x2, int y2) {
    box b = intersect(ordered(x1, y1, x2, y2), screen_box());
    if (b.empty()) return GFX_ERR_ARGUMENT;
    state& s = current();
    s.view = b;
    s.window = false;
    return GFX_OK;
}

int gfx_set_viewport_whole_screen(void) {
    return gfx_set_viewport(0, 0, GFX_SCREEN_WIDTH - 1, GFX_SCREEN_HEIGHT - 1);
}

int gfx_set_window(double left, double top, double right, double bottom) {
    state& s = current();
    bool finite = std::isfinite(left) && std::isfinite(top) && std::isfinite(right) && std::isfinite(bottom);
    if (!finite || left == right || top == bottom) {
        s.window = false;
        return GFX_ERR_ARGUMENT;
    }
    s.window = true;
    s.left = left;
    s.top = top;
    s.right = right;
    s.bottom = bottom;
    return GFX_OK;
}

int gfx_window_to_pixel(double x, double y, int* px, int* py) {
    double fx, fy;
    if (!window_point(current(), x, y, fx, fy)) return GFX_ERR_NO_WINDOW;
    if (px) *px = int(round_pixel(fx));
    if (py) *py = int(round_pixel(fy));
    return GFX_OK;
}
