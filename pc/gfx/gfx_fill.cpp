// Flood fill: span by span, with a map of the pixels already taken, so a region
// that already holds the fill colour is filled through all the same.
#include <vector>

#include "pc/gfx/gfx_state.h"

using namespace gfx_internal;

int gfx_flood_fill(int x, int y, int boundary) {
    state& s = current();
    if (!in_graphics()) return GFX_ERR_MODE;
    if (boundary < 0 || boundary > 15) return GFX_ERR_ARGUMENT;
    box clip = drawing_clip(s);
    int sx = x + s.view.x1, sy = y + s.view.y1;
    if (!clip.contains(sx, sy)) return GFX_ERR_ARGUMENT;
    pc::devices::ega_planes& p = adapter().planes();

    int w = clip.x2 - clip.x1 + 1, h = clip.y2 - clip.y1 + 1;
    std::vector<bool> taken(size_t(w) * size_t(h));
    auto open = [&](int px, int py) {
        return !taken[size_t(py - clip.y1) * size_t(w) + size_t(px - clip.x1)] && p.pixel(px, py) != boundary;
    };
    std::vector<std::pair<int, int>> seeds{{sx, sy}};
    while (!seeds.empty()) {
        auto [px, py] = seeds.back();
        seeds.pop_back();
        if (!open(px, py)) continue;
        int left = px, right = px;
        while (left > clip.x1 && open(left - 1, py)) --left;
        while (right < clip.x2 && open(right + 1, py)) ++right;
        for (int i = left; i <= right; ++i) taken[size_t(py - clip.y1) * size_t(w) + size_t(i - clip.x1)] = true;
        p.fill_span(py, left, right, uint8_t(s.color));
        // One seed for each run of open pixels above and below the span.
        for (int ny : {py - 1, py + 1}) {
            if (ny < clip.y1 || ny > clip.y2) continue;
            bool in_run = false;
            for (int i = left; i <= right; ++i) {
                bool o = open(i, ny);
                if (o && !in_run) seeds.emplace_back(i, ny);
                in_run = o;
            }
        }
    }
    return GFX_OK;
}
