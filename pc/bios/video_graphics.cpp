// The BIOS video services of graphics mode 10h: scrolling by text rows, and the
// palette.
#include <algorithm>

#include "pc/bios/video.h"
#include "pc/devices/video_font.h"

namespace pc {

void bios_video::scroll_graphics(int top, int left, int bottom, int right, int lines, uint8_t colour, bool up) {
    // Mode 10h is the only graphics mode: the shadow's 25 x 80 cells are its text grid.
    bottom = std::min(bottom, devices::char_shadow::rows - 1);
    right = std::min(right, devices::char_shadow::columns - 1);
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    if (lines == 0 || lines > height) lines = height;
    int kept = height - lines;
    if (kept > 0) {
        int from = (up ? top + lines : top) * font_height, to = (up ? top : top + lines) * font_height;
        adapter_.planes().copy_rows(from, to, kept * font_height, left, right);
    }
    int blank_top = up ? bottom - lines + 1 : top;
    adapter_.planes().fill_block(blank_top * font_height, (blank_top + lines) * font_height - 1, left, right,
                                 colour & 0x0F);
    adapter_.shadow().scroll(top, left, bottom, right, lines, up);
}

void bios_video::palette_service(regs& r) {
    if (kind() != adapter_kind::ega) return;
    devices::ega_palette& palette = adapter_.palette();
    switch (r.al) {
    case 0x00:  // one palette register: BL the entry, BH its rgbRGB value
        if (r.bl < 16) palette.set(r.bl, devices::ega_palette::from_register(r.bh));
        break;
    case 0x02:  // all sixteen registers (and the border) from ES:DX
        for (int i = 0; i < 16; ++i)
            palette.set(i, devices::ega_palette::from_register(m_.mem.read8(far_ptr{r.es, uint16_t(r.dx + i)})));
        break;
    case 0x10:  // one entry as levels: BX the entry, DH red, CH green, CL blue
        if (r.bx < 16) palette.set(r.bx, {r.dh, r.ch, r.cl});
        break;
    case 0x15:  // read one entry as levels
        if (r.bx < 16) {
            devices::rgb63 c = palette.entry(r.bx);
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
