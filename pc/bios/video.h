#pragma once
// The BIOS video services and the adapters behind them: mode 3 (80x25 colour
// text at B800h) on EGA and CGA, mode 7 (80x25 monochrome at B000h) on MDA, and
// on the EGA graphics mode 10h (640x350, 16 colours of a 64-level palette, four
// bit planes). The data area keeps the mode, columns, page, cursor and (EGA) rows;
// video memory keeps the characters, the planes keep the pixels. In graphics mode
// the teletype draws the characters with the 8x14 font and a character shadow
// remembers them, so a graphics screen can still be read as text.
#include <cstdint>
#include <functional>
#include <vector>

#include "pc/bios/video_palette.h"
#include "pc/bios/video_planes.h"
#include "pc/bios/video_shadow.h"
#include "pc/devices/text_screen.h"
#include "pc/machine/machine.h"

namespace pc {

enum class adapter_kind { ega, cga, mda };

// What the adapter sends to the monitor: 0xRRGGBB pixels, row by row.
struct rgb_image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y * width + x)]; }
};

class bios_video {
public:
    // Where the EGA keeps its 8x14 character generator in its ROM.
    static constexpr far_ptr rom_font{0xC000, 0x0100};

    bios_video(machine& m, adapter_kind kind);

    // Boot: the adapter's text mode, a clear screen, the cursor at the top left.
    void reset();
    // INT 10h.
    void int10(regs& r);
    // Teletype output of one character, as AH=0Eh (BEL rings, BS, CR, LF, wrap,
    // scroll); in graphics mode drawn in light grey.
    void teletype(uint8_t c);

    adapter_kind kind() const { return kind_; }
    uint8_t mode() const;
    bool graphics() const;
    // Counts mode sets: what a graphics library set up belongs to one of them.
    uint32_t mode_sets() const { return mode_sets_; }
    uint16_t text_segment() const { return kind_ == adapter_kind::mda ? 0xB000 : 0xB800; }
    // The active text page as a frontend shows it (blank in graphics mode).
    text_screen read_screen() const;
    // In graphics mode, the text the character shadow still sees on the screen.
    text_screen shadow_screen() const;
    // The picture on the monitor in the current mode and palette: 640x350 (MDA
    // 720x350), text drawn with the 8x14 font and the cursor.
    rgb_image scan_out() const;

    ega_planes& planes() { return planes_; }
    const ega_planes& planes() const { return planes_; }
    const ega_palette& palette() const { return palette_; }
    char_shadow& shadow() { return shadow_; }

    // Character `c` in text cell (row, col) of the graphics screen: foreground
    // `colour` (bit 7: exclusive-or with the pixels) on background 0.
    void draw_char(int row, int col, uint8_t c, uint8_t colour);

    std::function<void()> on_bell;

private:
    struct mode_info;
    static const mode_info* find_mode(adapter_kind kind, uint8_t number);

    bool set_mode(uint8_t al);
    bool valid_page(uint8_t page) const;
    uint8_t active_page() const;
    uint32_t cell(uint8_t page, int row, int col) const;
    uint16_t cursor(uint8_t page) const;  // high byte row, low byte column
    void set_cursor(uint8_t page, int row, int col);
    void scroll(uint8_t page, int top, int left, int bottom, int right, int lines, uint8_t attr, bool up);
    // One character with the teletype's controls; attr < 0 keeps the cell's
    // attribute. In graphics mode attr is the colour.
    void put(uint8_t page, uint8_t c, int attr);
    void write_string(regs& r);
    void write_chars(regs& r);
    void font_info(regs& r);

    // Graphics mode (video_graphics.cpp).
    void scroll_graphics(int top, int left, int bottom, int right, int lines, uint8_t colour, bool up);
    void palette_service(regs& r);

    machine& m_;
    adapter_kind kind_;
    const mode_info* mode_;
    uint32_t mode_sets_ = 0;
    ega_planes planes_;
    ega_palette palette_;
    char_shadow shadow_;
};

}  // namespace pc
