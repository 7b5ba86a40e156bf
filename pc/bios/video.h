#pragma once
// The BIOS video services for the text modes: mode 3 (80x25 colour at B800h) on
// EGA and CGA, mode 7 (80x25 monochrome at B000h) on MDA. The data area keeps the
// mode, columns, page, cursor and (EGA) rows; video memory keeps the characters.
#include <cstdint>
#include <functional>

#include "pc/front/text_screen.h"
#include "pc/machine/machine.h"

namespace pc {

enum class adapter_kind { ega, cga, mda };

class bios_video {
public:
    bios_video(machine& m, adapter_kind kind);

    // Boot: the adapter's text mode, a clear screen, the cursor at the top left.
    void reset();
    // INT 10h.
    void int10(regs& r);
    // Teletype output of one character, as AH=0Eh (BEL rings, BS, CR, LF, wrap, scroll).
    void teletype(uint8_t c);

    adapter_kind kind() const { return kind_; }
    uint8_t mode() const;
    uint16_t text_segment() const { return kind_ == adapter_kind::mda ? 0xB000 : 0xB800; }
    // The active page as a frontend shows it.
    text_screen read_screen() const;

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
    // One character with the teletype's controls; attr < 0 keeps the cell's attribute.
    void put(uint8_t page, uint8_t c, int attr);
    void write_string(regs& r);

    machine& m_;
    adapter_kind kind_;
    const mode_info* mode_;
};

}  // namespace pc
