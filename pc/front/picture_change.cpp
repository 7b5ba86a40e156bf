/*
 * Reads the adapter's counters, or its text page, into a stamp that is compared cheaply, and
 * narrows two scanned-out pictures to the box where they differ.
 */
#include "pc/front/picture_change.h"

#include <algorithm>
#include <cstring>

namespace pc {

picture_stamp stamp_of(const devices::video_adapter& video) {
    picture_stamp s;
    s.graphics = video.graphics();
    s.mode_sets = video.mode_sets();
    s.palette = video.palette().generation();
    if (video.graphics()) s.planes = video.planes().generation();
    else s.text = video.read_screen();
    return s;
}

picture_box changed_box(const rgb_image& a, const rgb_image& b) {
    picture_box box{a.width, a.height, -1, -1};
    for (int y = 0; y < a.height; ++y) {
        const uint32_t* p = &a.pixels[size_t(y) * size_t(a.width)];
        const uint32_t* q = &b.pixels[size_t(y) * size_t(a.width)];
        if (std::memcmp(p, q, size_t(a.width) * sizeof *p) == 0) continue;
        // memcmp found a difference in this row, so both scans stop inside it; with pixels 3 and 7
        // changed, l ends at 3 and r at 7.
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

}  // namespace pc
