// What the monitor shows: the planes through the palette in graphics mode, the
// text page drawn with the 8x14 font in the text modes (the MDA's cells are nine
// pixels wide, the line-drawing characters carrying on into the ninth).
#include <algorithm>

#include "pc/devices/video_adapter.h"
#include "pc/devices/video_font.h"

namespace pc::devices {

namespace {

constexpr uint32_t mda_dim = 0xAAAAAA, mda_bright = 0xFFFFFF, black = 0;

struct cell_colours {
    uint32_t fg, bg;
    bool underline, blank;
};

// Colour text: the blink bit gives a bright background, as the terminal frontend shows it.
cell_colours colour_cell(const ega_palette& p, uint8_t a) {
    int bg = (a & attr_bit::background) >> 4 | (a & attr_bit::blink ? 8 : 0);
    return {p.host_colour(a & attr_bit::foreground), p.host_colour(bg), false, false};
}

cell_colours mono_cell(uint8_t a) {
    uint8_t fg = a & attr_bit::foreground & ~attr_bit::intensity;
    if ((a & attr_bit::mono_colours) == attr_bit::mono_reverse) return {black, mda_dim, false, false};
    if (fg == 0) return {black, black, false, true};  // shows nothing
    return {a & attr_bit::intensity ? mda_bright : mda_dim, black, fg == attr_bit::mono_underline, false};
}

}  // namespace

rgb_image video_adapter::scan_out() const {
    rgb_image out;
    out.height = ega_planes::height;
    if (graphics()) {
        out.width = ega_planes::width;
        out.pixels.resize(size_t(out.width * out.height));
        uint32_t colours[16];
        for (int i = 0; i < 16; ++i) colours[i] = palette_.host_colour(i);
        for (int y = 0; y < out.height; ++y)
            for (int c = 0; c < ega_planes::row_bytes; ++c) {
                uint8_t p0 = planes_.byte(0, y, c), p1 = planes_.byte(1, y, c), p2 = planes_.byte(2, y, c),
                        p3 = planes_.byte(3, y, c);
                for (int b = 0; b < 8; ++b) {
                    int s = 7 - b;
                    int index = (p0 >> s & 1) | (p1 >> s & 1) << 1 | (p2 >> s & 1) << 2 | (p3 >> s & 1) << 3;
                    out.pixels[size_t(y * out.width + c * 8 + b)] = colours[index];
                }
            }
        return out;
    }

    bool mono = monochrome();
    int cell_w = mono ? 9 : font_width;
    out.width = text_screen::columns * cell_w;
    out.pixels.resize(size_t(out.width * out.height));
    text_screen s = read_screen();
    for (int row = 0; row < text_screen::rows; ++row)
        for (int col = 0; col < text_screen::columns; ++col) {
            uint8_t ch = s.chars[row][col], a = s.attrs[row][col];
            cell_colours cc = mono ? mono_cell(a) : colour_cell(palette_, a);
            bool cursor_here = s.cursor_visible && s.cursor_row == row && s.cursor_col == col;
            bool line_char = ch >= 0xC0 && ch <= 0xDF;
            for (int r = 0; r < font_height; ++r) {
                uint8_t bits = cc.blank ? 0 : cp437_font_8x14[ch][r];
                if (cc.underline && r == 12) bits = 0xFF;
                // An underline cursor in the cell's foreground colour.
                bool solid = cursor_here && r >= 12;
                uint32_t* line = &out.pixels[size_t((row * font_height + r) * out.width + col * cell_w)];
                for (int b = 0; b < cell_w; ++b) {
                    bool on = b < 8 ? bits & (0x80 >> b) : line_char && (bits & 1);
                    if (b == 8 && cc.underline && r == 12) on = true;
                    line[b] = on || solid ? cc.fg : cc.bg;
                }
            }
        }
    return out;
}

}  // namespace pc::devices
