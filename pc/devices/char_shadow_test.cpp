// The character shadow reads a cell as the newest character whose glyph its
// pixels show, however many others were drawn over it meanwhile.
#include "pc/devices/char_shadow.h"

#include <gtest/gtest.h>

#include "pc/devices/video_font.h"

namespace pc::devices {
namespace {

void draw(ega_planes& planes, char_shadow& shadow, int row, int col, uint8_t ch, uint8_t fg, uint8_t bg) {
    for (int r = 0; r < font_height; ++r) planes.put_cell_row(row * font_height + r, col, cp437_font_8x14[ch][r], fg, bg);
    shadow.note(row, col, ch, fg, bg);
}

TEST(char_shadow, a_frame_line_comes_back_after_windows_drew_many_things_over_it) {
    // A window's explode steps, its fill, its label, a field in the cursor's
    // colours, a message box and the help window over it: then all are put back.
    ega_planes planes;
    char_shadow shadow;
    draw(planes, shadow, 5, 10, 0xC4, 11, 1);  // the frame's line
    const uint8_t over[][3] = {{0xC4, 11, 1}, {' ', 15, 1}, {0xB3, 11, 1}, {'A', 15, 1}, {'A', 0, 3},
                               {' ', 15, 4}, {'x', 14, 4}, {0xC4, 15, 4}, {' ', 7, 0}, {'h', 7, 0}};
    for (const auto& o : over) {
        if (o[0] == 0xC4 && o[1] == 11) continue;  // the same as the frame: nothing new
        draw(planes, shadow, 5, 10, o[0], o[1], o[2]);
    }
    text_screen s;
    shadow.read(planes, s);
    EXPECT_EQ(s.chars[5][10], 'h');
    // The picture beneath comes back, as a put-back image does it.
    for (int r = 0; r < font_height; ++r) planes.put_cell_row(5 * font_height + r, 10, cp437_font_8x14[0xC4][r], 11, 1);
    shadow.read(planes, s);
    EXPECT_EQ(s.chars[5][10], 0xC4);
    EXPECT_EQ(s.attrs[5][10], 0x1B);
}

}  // namespace
}  // namespace pc::devices
