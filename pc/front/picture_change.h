#pragma once
// The change notice every display of the adapter's picture listens to (the window,
// the VNC server): whether the picture may have changed since a display last
// looked, from the adapter's own counters and without scanning it out, and which
// part of a picture did change, so that only that part is drawn and sent.
#include <cstdint>

#include "pc/devices/rgb_image.h"
#include "pc/devices/text_screen.h"
#include "pc/devices/video_adapter.h"

namespace pc {

// What the picture is made of now: the mode, the palette's and the planes'
// counts of changes in graphics mode, the text page in the text modes. Equal
// stamps mean an equal picture.
struct picture_stamp {
    bool graphics = false;
    uint32_t mode_sets = ~0u;  // none yet: the first picture always differs
    uint64_t planes = 0, palette = 0;
    text_screen text;
    friend bool operator==(const picture_stamp&, const picture_stamp&) = default;
};
picture_stamp stamp_of(const devices::video_adapter& video);

// Picture pixels left..right, top..bottom, inclusive; empty when nothing is in it.
struct picture_box {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool empty() const { return right < left || bottom < top; }
};

// The smallest box around the pixels where two pictures of one size differ.
picture_box changed_box(const rgb_image& a, const rgb_image& b);

}  // namespace pc
