#pragma once
// The video adapter card: an EGA, a CGA or an MDA. It holds what the monitor's
// picture is made of — the display mode the BIOS programmed, the CRT controller's
// display start and cursor, the EGA's four bit planes and 16-colour palette, its
// character generator ROM — and scans them out as a picture. Text modes show the
// character/attribute memory at B800h (B000h on the MDA), which lives in the PC's
// memory. The character shadow remembers the text drawn in graphics mode, so that a
// graphics screen can still be read as text.
#include <cstdint>

#include "pc/devices/char_shadow.h"
#include "pc/devices/ega_palette.h"
#include "pc/devices/ega_planes.h"
#include "pc/devices/rgb_image.h"
#include "pc/devices/text_screen.h"
#include "pc/machine/machine.h"

namespace pc {

// Which card is plugged in, as the PC is configured.
enum class adapter_kind { ega, cga, mda };

}  // namespace pc

namespace pc::devices {

// What the mode registers are set to: graphics through the planes, or text cells
// of `columns` x `rows` in the memory at `segment`.
struct display_mode {
    bool graphics = false;
    uint16_t segment = 0xB800;
    int columns = 80, rows = 25;
};

// The cursor shape as the CRT controller holds it: start line in the high byte,
// end line in the low byte; bit 5 of the start line switches the cursor off.
namespace cursor_shape_bit {
constexpr uint16_t off = 0x2000;
}

// The CRT controller registers the picture depends on.
struct crtc_registers {
    uint16_t start = 0;  // byte offset of the page shown, from the text memory's start
    uint8_t cursor_row = 0, cursor_col = 0;  // may lie off the screen, which hides it
    uint16_t cursor_shape = 0;
};

class video_adapter {
public:
    // Where the EGA's ROM keeps its 8x14 character generator.
    static constexpr far_ptr rom_font{0xC000, 0x0100};
    // A colour for draw_char with this bit set draws by exclusive-or.
    static constexpr uint8_t xor_colour = 0x80;

    // The EGA's ROM appears in memory at once.
    video_adapter(machine& m, adapter_kind kind);
    video_adapter(const video_adapter&) = delete;
    video_adapter& operator=(const video_adapter&) = delete;

    adapter_kind kind() const { return kind_; }
    bool monochrome() const { return kind_ == adapter_kind::mda; }

    // The BIOS sets a mode: the display start and cursor go back to the top left.
    void set_mode(const display_mode& mode);
    bool graphics() const { return mode_.graphics; }
    // Counts mode sets: what a graphics library set up belongs to one of them.
    uint32_t mode_sets() const { return mode_sets_; }

    void set_display_start(uint16_t offset) { crtc_.start = offset; }
    void set_cursor(uint8_t row, uint8_t col);
    void set_cursor_shape(uint16_t shape) { crtc_.cursor_shape = shape; }

    ega_planes& planes() { return planes_; }
    const ega_planes& planes() const { return planes_; }
    ega_palette& palette() { return palette_; }
    const ega_palette& palette() const { return palette_; }
    char_shadow& shadow() { return shadow_; }

    // Character `c` drawn with the font into text cell (row, col) of the graphics
    // screen, foreground `colour` on background 0, and noted in the shadow. With
    // xor_colour the glyph's pixels are flipped instead and leave no readable text.
    void draw_char(int row, int col, uint8_t c, uint8_t colour);

    // The text page shown, with the cursor (blank in graphics mode).
    text_screen read_screen() const;
    // In graphics mode, the text the character shadow still sees on the screen.
    text_screen shadow_screen() const;
    // The picture on the monitor in the current mode and palette: 640x350 (MDA
    // 720x350), text drawn with the 8x14 font and the cursor (video_scanout.cpp).
    rgb_image scan_out() const;

private:
    machine& m_;
    adapter_kind kind_;
    display_mode mode_;
    crtc_registers crtc_;
    uint32_t mode_sets_ = 0;
    ega_planes planes_;
    ega_palette palette_;
    char_shadow shadow_;
};

}  // namespace pc::devices
