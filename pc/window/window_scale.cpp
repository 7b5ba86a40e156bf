#include "pc/window/window_scale.h"

#include <algorithm>
#include <cstdint>

namespace pc {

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
