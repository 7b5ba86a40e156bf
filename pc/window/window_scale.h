#pragma once
// How the picture lies in the window's framebuffer: which picture pixel each
// framebuffer pixel shows (nearest neighbour: crisp, never smoothed). Pure, so it
// is tested without a display.
#include <vector>

#include "pc/devices/rgb_image.h"
#include "pc/front/picture_change.h"
#include "pc/window/window_input.h"

namespace pc {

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
