/*
 * Keeps the adapter's mode, display start and cursor as the BIOS sets them, and turns them back
 * into screens of text. In text modes the characters are read from the PC's memory at the page
 * shown. In graphics mode draw_char() paints glyphs into the planes and notes them in the
 * character shadow, which shadow_screen() later reads together with the planes.
 */
#include "pc/devices/video_adapter.h"

#include <algorithm>

#include "pc/devices/video_font.h"

namespace pc::devices {

video_adapter::video_adapter(machine& m, adapter_kind kind) : m_(m), kind_(kind) {
    if (kind_ == adapter_kind::ega) m_.mem.write_block(rom_font.linear(), cp437_font_8x14, sizeof cp437_font_8x14);
    if (monochrome()) mode_.segment = 0xB000;
}

void video_adapter::set_mode(const display_mode& mode) {
    mode_ = mode;
    crtc_.start = 0;
    crtc_.cursor_row = crtc_.cursor_col = 0;
    ++mode_sets_;
}

void video_adapter::set_cursor(uint8_t row, uint8_t col) {
    crtc_.cursor_row = row;
    crtc_.cursor_col = col;
}

void video_adapter::draw_char(int row, int col, uint8_t c, uint8_t colour) {
    if (row < 0 || row >= char_shadow::rows || col < 0 || col >= char_shadow::columns) return;
    const uint8_t* glyph = cp437_font_8x14[c];
    int top = row * font_height;
    uint8_t fg = colour & 0x0F;
    // Flipping the same glyph twice restores the picture, so such drawing is not noted in the
    // shadow.
    if (colour & xor_colour) {
        for (int r = 0; r < font_height; ++r)
            for (int b = 0; b < font_width; ++b)
                if (glyph[r] & (0x80 >> b)) planes_.xor_pixel(col * font_width + b, top + r, fg);
        return;
    }
    for (int r = 0; r < font_height; ++r) planes_.put_cell_row(top + r, col, glyph[r], fg, 0);
    shadow_.note(row, col, c, fg, 0);
}

text_screen video_adapter::read_screen() const {
    text_screen s;
    s.monochrome = monochrome();
    if (mode_.graphics) return s;
    // The segment times 16 plus a byte offset: B800h with a start of 1000h gives B9000h.
    uint32_t page = (uint32_t(mode_.segment) << 4) + crtc_.start;
    uint8_t cells[text_screen::columns * 2];
    for (int row = 0; row < text_screen::rows; ++row) {
        m_.mem.read_block(page + uint32_t(row * mode_.columns) * 2, cells, sizeof cells);
        for (int col = 0; col < text_screen::columns; ++col) {
            s.chars[row][col] = cells[2 * col];
            s.attrs[row][col] = cells[2 * col + 1];
        }
    }
    // The position is clamped to stay a valid cell; whether the cursor shows is decided from the
    // unclamped registers.
    s.cursor_row = std::min<int>(crtc_.cursor_row, mode_.rows - 1);
    s.cursor_col = std::min<int>(crtc_.cursor_col, mode_.columns - 1);
    // Programs hide the cursor by the shape's off bit or by moving it off the screen.
    bool on_screen = crtc_.cursor_row < mode_.rows && crtc_.cursor_col < mode_.columns;
    s.cursor_visible = on_screen && !(crtc_.cursor_shape & cursor_shape_bit::off);
    return s;
}

text_screen video_adapter::shadow_screen() const {
    text_screen s;
    s.cursor_visible = false;
    if (mode_.graphics) shadow_.read(planes_, s);
    return s;
}

}  // namespace pc::devices
