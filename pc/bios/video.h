#pragma once
// The BIOS video services (INT 10h) on the adapter card: mode 3 (80x25 colour text
// at B800h) on EGA and CGA, mode 7 (80x25 monochrome at B000h) on MDA, and on the
// EGA graphics mode 10h (640x350, 16 colours of a 64-level palette). The data area
// keeps the mode, columns, page, cursor and (EGA) rows; the BIOS programs the card
// to match. In graphics mode the teletype draws the characters with the 8x14 font.
#include <cstdint>
#include <functional>

#include "pc/devices/video_adapter.h"
#include "pc/machine/machine.h"

namespace pc {

class bios_video {
public:
    bios_video(machine& m, devices::video_adapter& adapter);

    // Boot: the adapter's text mode, a clear screen, the cursor at the top left.
    void reset();
    // INT 10h.
    void int10(regs& r);
    // Teletype output of one character, as AH=0Eh (BEL rings, BS, CR, LF, wrap,
    // scroll); in graphics mode drawn in light grey.
    void teletype(uint8_t c);

    // The card the services drive.
    devices::video_adapter& adapter() { return adapter_; }
    const devices::video_adapter& adapter() const { return adapter_; }
    adapter_kind kind() const { return adapter_.kind(); }
    uint8_t mode() const;
    bool graphics() const;
    uint16_t text_segment() const { return kind() == adapter_kind::mda ? 0xB000 : 0xB800; }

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
    void select_page(uint8_t page);
    void set_cursor_shape(uint16_t shape);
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
    devices::video_adapter& adapter_;
    const mode_info* mode_;
};

}  // namespace pc
