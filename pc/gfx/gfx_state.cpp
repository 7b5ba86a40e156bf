#include "pc/gfx/gfx_state.h"

#include <algorithm>
#include <cmath>

#include "pc/crt/crt.h"
#include "pc/dos/dos.h"

namespace gfx_internal {

namespace {
// The library keeps its state on the program's run, as the C runtime keeps its
// streams: each start of a program begins afresh, a resident program draws with
// its own. Within the run, what a mode set leaves is the fresh state too, so
// the adapter's count of mode sets is kept beside it.
struct gfx_run : pc::dos::run_extension {
    uint32_t mode_sets = 0;
    state s;
};

// Far beyond the screen, and small enough that products of two stay in 64 bits.
constexpr double pixel_limit = 1e9;
}  // namespace

box intersect(box a, box b) {
    return {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
}

box screen_box() { return {0, 0, GFX_SCREEN_WIDTH - 1, GFX_SCREEN_HEIGHT - 1}; }

box ordered(int x1, int y1, int x2, int y2) {
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

pc::devices::video_adapter& adapter() { return crt::kernel().rom_bios().video.adapter(); }

state& current() {
    pc::dos::run* r = crt::kernel().running();
    if (!r) crt::machine().stop(97, "the graphics library was called outside any program");
    gfx_run& g = r->extension<gfx_run>();
    uint32_t sets = adapter().mode_sets();
    if (g.mode_sets != sets) {
        g.mode_sets = sets;
        g.s = state{};
    }
    return g.s;
}

bool in_graphics() { return adapter().graphics(); }

box drawing_clip(const state& s) { return intersect(intersect(s.clip, s.view), screen_box()); }

bool window_point(const state& s, double x, double y, double& px, double& py) {
    if (!s.window) return false;
    px = (x - s.left) * double(s.view.x2 - s.view.x1) / (s.right - s.left);
    py = (y - s.top) * double(s.view.y2 - s.view.y1) / (s.bottom - s.top);
    return true;
}

int64_t round_pixel(double v) {
    if (std::isnan(v)) return 0;
    return int64_t(std::floor(std::clamp(v, -pixel_limit, pixel_limit) + 0.5));
}

void draw_line(pc::devices::ega_planes& p, int64_t x0, int64_t y0, int64_t x1, int64_t y1, box clip, uint8_t color) {
    if (clip.empty()) return;
    int64_t dx = x1 - x0, dy = y1 - y0;
    int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    int64_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    if (ady == 0) {
        if (y0 < clip.y1 || y0 > clip.y2) return;
        int64_t a = std::max<int64_t>(std::min(x0, x1), clip.x1), b = std::min<int64_t>(std::max(x0, x1), clip.x2);
        if (a <= b) p.fill_span(int(y0), int(a), int(b), color);
        return;
    }
    // Step along the major axis, only over the steps whose major coordinate is inside
    // the clip box; the minor coordinate of step i is the exact line's, rounded.
    bool x_major = adx >= ady;
    int64_t major0 = x_major ? x0 : y0, minor0 = x_major ? y0 : x0;
    int64_t smaj = x_major ? sx : sy, smin = x_major ? sy : sx;
    int64_t amaj = x_major ? adx : ady, amin = x_major ? ady : adx;
    int64_t lo_clip = x_major ? clip.x1 : clip.y1, hi_clip = x_major ? clip.x2 : clip.y2;
    int64_t first = smaj > 0 ? lo_clip - major0 : major0 - hi_clip;
    int64_t last = smaj > 0 ? hi_clip - major0 : major0 - lo_clip;
    first = std::max<int64_t>(first, 0);
    last = std::min(last, amaj);
    for (int64_t i = first; i <= last; ++i) {
        int64_t minor = minor0 + smin * int64_t((__int128(2) * i * amin + amaj) / (__int128(2) * amaj));
        int64_t major = major0 + smaj * i;
        int64_t x = x_major ? major : minor, y = x_major ? minor : major;
        if (x >= clip.x1 && x <= clip.x2 && y >= clip.y1 && y <= clip.y2) p.set_pixel(int(x), int(y), color);
    }
}

void draw_border(pc::devices::ega_planes& p, box r, box clip, uint8_t color) {
    draw_line(p, r.x1, r.y1, r.x2, r.y1, clip, color);
    draw_line(p, r.x1, r.y2, r.x2, r.y2, clip, color);
    draw_line(p, r.x1, r.y1, r.x1, r.y2, clip, color);
    draw_line(p, r.x2, r.y1, r.x2, r.y2, clip, color);
}

void draw_filled(pc::devices::ega_planes& p, box r, box clip, uint8_t color) {
    box b = intersect(r, clip);
    for (int y = b.y1; y <= b.y2; ++y) p.fill_span(y, b.x1, b.x2, color);
}

}  // namespace gfx_internal
