#pragma once
// How the picture lies in the window's framebuffer: which picture pixel each
// framebuffer pixel shows (nearest neighbour: crisp, never smoothed), and which
// part of a picture changed, so that only that part is drawn and sent. Pure, so it
// is tested without a display.
#include <vector>

#include "pc/devices/rgb_image.h"
#include "pc/window/window_input.h"

namespace pc {

// Picture pixels left..right, top..bottom, inclusive; empty when nothing is in it.
struct picture_box {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool empty() const { return right < left || bottom < top; }
};

// The smallest box around the pixels where two pictures of one size differ.
picture_box changed_box(const rgb_image& a, const rgb_image& b);

class picture_scaler {
public:
    // A picture of w x h shown in `place` of the framebuffer.
    void lay_out(int w, int h, const picture_rect& place);
    const picture_rect& place() const { return place_; }
    // The picture's column (row) shown in the framebuffer's column x (row y) of the
    // place, counted from the place's left (top) edge.
    int column(int x) const { return column_of_[size_t(x)]; }
    int row(int y) const { return row_of_[size_t(y)]; }
    // The framebuffer's rectangle whose pixels show the picture's pixels in `box`
    // (framebuffer coordinates, the place's offset included).
    picture_rect window_rect(const picture_box& box) const;

private:
    picture_rect place_;
    std::vector<int> column_of_, row_of_;
};

}  // namespace pc
