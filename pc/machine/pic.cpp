#include "pc/machine/pic.h"

namespace pc {

void pic8259::eoi() {
    isr_ &= uint8_t(isr_ - 1);  // the highest priority in service: the lowest bit set
}

uint8_t pic8259::port_in(uint16_t port) {
    if (port == 0x21) return imr_;
    return read_isr_ ? isr_ : irr_;
}

void pic8259::port_out(uint16_t port, uint8_t value) {
    if (port == 0x21) {
        imr_ = value;
        return;
    }
    // OCW2: 20h is the non-specific EOI, 6xh a specific one; OCW3 0Ah/0Bh choose
    // which register a read of port 20h returns.
    if (value == 0x20) eoi();
    else if ((value & 0xE0) == 0x60) isr_ &= uint8_t(~(1u << (value & 7)));
    else if (value == 0x0A) read_isr_ = false;
    else if (value == 0x0B) read_isr_ = true;
}

}  // namespace pc
