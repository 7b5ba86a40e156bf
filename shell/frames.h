#pragma once
// The drawing the graphics screens share: the bevelled frame around panels and
// windows, the six-panel layout, the frames of the detail graph and of the text
// view, the shell's main background, and the copy of the screen under the help
// window.
#include <cstdint>

namespace gridward {

struct frame_rect {
    int left, top, right, bottom;
};

struct frame_point {
    int x, y;
};

// A frame: its outer rectangle, its inner one, and the point in the top and
// right bevel from which the shading is filled.
struct frame_places {
    frame_rect outer, inner;
    frame_point fill;
};

constexpr int panel_count = 6;
constexpr frame_places detail_frame{{72, 42, 567, 307}, {111, 69, 528, 280}, {563, 50}};
constexpr frame_places text_view_frame{{8, 28, 631, 307}, {48, 56, 591, 279}, {627, 36}};
constexpr frame_rect help_area{192, 84, 447, 251};

// One bevelled frame: white, light grey borders and corner lines, a black inside,
// and the bevel half that holds `fill` shaded dark grey.
void draw_frame(const frame_rect& outer, const frame_rect& inner, frame_point fill);
// The six panels in two rows of three; their inner rectangles go to `panel_edges`.
void draw_panel_frames(frame_rect panel_edges[panel_count]);
void draw_detail_frame();
void draw_text_view_frame();
// Blue from row 14 to 313, crossed by black lines every 14 rows from 21.
void restore_main_background();
// A copy of the help area in a DOS block (its segment), or 0 with the bell when
// DOS has no room. The caller puts it back at (192, 84) and frees the block.
uint16_t save_help_area();

}  // namespace gridward
