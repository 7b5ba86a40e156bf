// The EGA graphics driver: 8 x 14 text cells and saved areas drawn with the
// graphics library, in screen coordinates whatever drawing area and clip region
// the program has set (they are put back after each call).
#include "pc/devices/video_font.h"
#include "pc/crt/crt.h"
#include "pc/dos/dos.h"
#include "pc/gfx/gfx.h"
#include "pc/gfx/gfx_state.h"
#include "pc/kit/kit_state.h"

namespace kit_internal {

namespace {

class whole_screen {
public:
    whole_screen() : saved_(gfx_internal::current()) {
        gfx_set_clip_region(0, 0, GFX_SCREEN_WIDTH - 1, GFX_SCREEN_HEIGHT - 1);
        gfx_set_viewport_whole_screen();
    }
    ~whole_screen() { gfx_internal::current() = saved_; }
    whole_screen(const whole_screen&) = delete;
    whole_screen& operator=(const whole_screen&) = delete;

private:
    gfx_internal::state saved_;
};

int x_of(int col) { return col * GFX_CELL_WIDTH; }
int y_of(int row) { return row * GFX_CELL_HEIGHT; }

}  // namespace

void ega_put_cell(int row, int col, uint8_t ch, uint8_t attr) {
    whole_screen scope;
    int fg = attr & 0x0F, bg = attr >> 4 & 0x0F;
    if (bg == 0) {
        // The library's own text path: glyph on colour 0, and the shadow knows it.
        char text[2] = {char(ch), 0};
        gfx_set_text_color(fg);
        gfx_set_text_position(row + 1, col + 1);
        gfx_out_text(text);
        return;
    }
    int x = x_of(col), y = y_of(row);
    gfx_set_color(bg);
    gfx_fill_rectangle(x, y, x + GFX_CELL_WIDTH - 1, y + GFX_CELL_HEIGHT - 1);
    gfx_set_color(fg);
    for (int r = 0; r < GFX_CELL_HEIGHT; ++r) {
        uint8_t bits = pc::cp437_font_8x14[ch][r];
        for (int b = 0; b < GFX_CELL_WIDTH;) {
            if (!(bits & (0x80 >> b))) {
                ++b;
                continue;
            }
            int start = b;
            while (b < GFX_CELL_WIDTH && (bits & (0x80 >> b))) ++b;
            gfx_line(x + start, y + r, x + b - 1, y + r);
        }
    }
    // Text on a coloured background is drawn here, not by the adapter: tell the
    // shadow, which checks it against the pixels whenever the screen is read.
    crt::kernel().rom_bios().video.adapter().shadow().note(row, col, ch, uint8_t(fg), uint8_t(bg));
}

long ega_area_bytes(const kit_area& a) {
    return gfx_image_size(x_of(a.left), y_of(a.top), x_of(a.right + 1) - 1, y_of(a.bottom + 1) - 1);
}

void ega_save(const kit_area& a) {
    whole_screen scope;
    gfx_get_image(x_of(a.left), y_of(a.top), x_of(a.right + 1) - 1, y_of(a.bottom + 1) - 1, pc::far_ptr{a.segment, 0});
}

void ega_restore(const kit_area& a) {
    whole_screen scope;
    gfx_put_image(x_of(a.left), y_of(a.top), pc::far_ptr{a.segment, 0});
}

}  // namespace kit_internal
