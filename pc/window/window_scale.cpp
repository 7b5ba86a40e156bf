#include "pc/window/window_scale.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace pc {

picture_box changed_box(const rgb_image& a, const rgb_image& b) {
    picture_box box{a.width, a.height, -1, -1};
    for (int y = 0; y < a.height; ++y) {
        const uint32_t* p = &a.pixels[size_t(y) * size_t(a.width)];
        const uint32_t* q = &b.pixels[size_t(y) * size_t(a.width)];
        if (std::memcmp(p, q, size_t(a.width) * sizeof *p) == 0) continue;
        int l = 0, r = a.width - 1;
        while (p[l] == q[l]) ++l;
        while (p[r] == q[r]) --r;
        box.top = std::min(box.top, y);
        box.bottom = y;
        box.left = std::min(box.left, l);
        box.right = std::max(box.right, r);
    }
    return box.bottom < 0 ? picture_box{} : box;
}

void picture_scaler::lay_out(int w, int h, const picture_rect& place) {
    place_ = place;
    column_of_.resize(size_t(std::max(place.w, 0)));
    row_of_.resize(size_t(std::max(place.h, 0)));
    for (int x = 0; x < place.w; ++x) column_of_[size_t(x)] = int(int64_t(x) * w / place.w);
    for (int y = 0; y < place.h; ++y) row_of_[size_t(y)] = int(int64_t(y) * h / place.h);
}

namespace {
// The entries of `of` (non-decreasing) that lie in first..last: [from, to).
void span(const std::vector<int>& of, int first, int last, int& from, int& to) {
    from = int(std::lower_bound(of.begin(), of.end(), first) - of.begin());
    to = int(std::upper_bound(of.begin(), of.end(), last) - of.begin());
}
}  // namespace

picture_rect picture_scaler::window_rect(const picture_box& box) const {
    if (box.empty()) return {place_.x, place_.y, 0, 0};
    int x0, x1, y0, y1;
    span(column_of_, box.left, box.right, x0, x1);
    span(row_of_, box.top, box.bottom, y0, y1);
    return {place_.x + x0, place_.y + y0, x1 - x0, y1 - y0};
}

}  // namespace pc
