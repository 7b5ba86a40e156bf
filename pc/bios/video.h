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
    machine& m_;
    adapter_kind kind_;
};

}  // namespace pc
