// Text with the adapter's 8x14 font at screen positions. A character that fills a
// whole text cell inside the clip region goes through the adapter's cell drawing,
// so the character shadow knows it; others are drawn pixel by pixel.
#include "pc/devices/video_font.h"
#include "pc/gfx/gfx_state.h"

using namespace gfx_internal;

int gfx_set_text_position(int row, int column) {
    if (row < 1 || column < 1) return GFX_ERR_ARGUMENT;
    state& s = current();
    s.text_x = (column - 1) * GFX_CELL_WIDTH;
    s.text_y = (row - 1) * GFX_CELL_HEIGHT;
    return GFX_OK;
}

int gfx_set_text_pixel_position(int x, int y) {
    state& s = current();
    s.text_x = x;
    s.text_y = y;
    return GFX_OK;
}

int gfx_set_text_color(int color) {
    if (color < 0 || color > 15) return GFX_ERR_ARGUMENT;
    current().text_color = color;
    return GFX_OK;
}

int gfx_out_text(const char* text) {
    state& s = current();
    if (!in_graphics()) return GFX_ERR_MODE;
    if (!text) return GFX_ERR_ARGUMENT;
    pc::devices::video_adapter& v = adapter();
    box clip = intersect(s.clip, screen_box());
    uint8_t fg = uint8_t(s.text_color);
    for (const char* c = text; *c; ++c, s.text_x += GFX_CELL_WIDTH) {
        uint8_t ch = uint8_t(*c);
        int x = s.text_x, y = s.text_y;
        bool whole_cell = x % GFX_CELL_WIDTH == 0 && y % GFX_CELL_HEIGHT == 0 && clip.contains(x, y) &&
                          clip.contains(x + GFX_CELL_WIDTH - 1, y + GFX_CELL_HEIGHT - 1);
        if (whole_cell) {
            v.draw_char(y / GFX_CELL_HEIGHT, x / GFX_CELL_WIDTH, ch, fg);
            continue;
        }
        for (int r = 0; r < GFX_CELL_HEIGHT; ++r)
            for (int b = 0; b < GFX_CELL_WIDTH; ++b)
                if (clip.contains(x + b, y + r))
                    v.planes().set_pixel(x + b, y + r, pc::cp437_font_8x14[ch][r] & (0x80 >> b) ? fg : 0);
    }
    return GFX_OK;
}
