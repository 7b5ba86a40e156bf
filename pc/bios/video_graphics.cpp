// The BIOS video services of graphics mode 10h: characters drawn with the 8x14
// font, scrolling by text rows, and the palette.
#include <algorithm>

#include "pc/bios/video.h"
#include "pc/bios/video_font.h"

namespace pc {

void bios_video::draw_char(int row, int col, uint8_t c, uint8_t colour) {
    if (row < 0 || row >= char_shadow::rows || col < 0 || col >= char_shadow::columns) return;
    const uint8_t* glyph = cp437_font_8x14[c];
    int top = row * font_height;
    if (colour & 0x80) {
        // Exclusive-or draws only the glyph's pixels and leaves no readable text.
        for (int r = 0; r < font_height; ++r)
            for (int b = 0; b < font_width; ++b)
                if (glyph[r] & (0x80 >> b)) planes_.xor_pixel(col * font_width + b, top + r, colour & 0x0F);
        return;
    }
    for (int r = 0; r < font_height; ++r) planes_.put_cell_row(top + r, col, glyph[r], colour & 0x0F, 0);
    shadow_.note(row, col, c, colour & 0x0F, 0);
}

void bios_video::scroll_graphics(int top, int left, int bottom, int right, int lines, uint8_t colour, bool up) {
    // Mode 10h is the only graphics mode: the shadow's 25 x 80 cells are its text grid.
    bottom = std::min(bottom, char_shadow::rows - 1);
    right = std::min(right, char_shadow::columns - 1);
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    if (lines == 0 || lines > height) lines = height;
    int kept = height - lines;
    if (kept > 0) {
        int from = (up ? top + lines : top) * font_height, to = (up ? top : top + lines) * font_height;
        planes_.copy_rows(from, to, kept * font_height, left, right);
    }
    int blank_top = up ? bottom - lines + 1 : top;
    planes_.fill_block(blank_top * font_height, (blank_top + lines) * font_height - 1, left, right, colour & 0x0F);
    shadow_.scroll(top, left, bottom, right, lines, up);
}

void bios_video::palette_service(regs& r) {
    if (kind_ != adapter_kind::ega) return;
    switch (r.al) {
    case 0x00:  // one palette register: BL the entry, BH its rgbRGB value
        if (r.bl < 16) palette_.set(r.bl, ega_palette::from_register(r.bh));
        break;
    case 0x02:  // all sixteen registers (and the border) from ES:DX
        for (int i = 0; i < 16; ++i)
            palette_.set(i, ega_palette::from_register(m_.mem.read8(far_ptr{r.es, uint16_t(r.dx + i)})));
        break;
    case 0x10:  // one entry as levels: BX the entry, DH red, CH green, CL blue
        if (r.bx < 16) palette_.set(r.bx, {r.dh, r.ch, r.cl});
        break;
    case 0x15:  // read one entry as levels
        if (r.bx < 16) {
            rgb63 c = palette_.entry(r.bx);
            r.dh = c.r;
            r.ch = c.g;
            r.cl = c.b;
        }
        break;
    default:
        break;
    }
}

}  // namespace pc
