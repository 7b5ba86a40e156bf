#include "pc/machine/pic.h"

namespace pc {

void pic8259::set_line(int irq, bool level) {
    uint8_t bit = uint8_t(1u << irq);
    bool was = lines_ & bit;
    if (level && !was) irr_ |= bit;
    if (!level && was) irr_ &= uint8_t(~bit);
    lines_ = level ? (lines_ | bit) : (lines_ & ~bit);
}

int pic8259::first_pending() const {
    uint8_t req = irr_ & uint8_t(~imr_);
    if (!req) return -1;
    int irq = __builtin_ctz(req);
    // Something of higher or equal priority in service holds it back.
    if (isr_ & uint8_t((2u << irq) - 1)) return -1;
    return irq;
}

void pic8259::acknowledge(int irq) {
    uint8_t bit = uint8_t(1u << irq);
    irr_ &= uint8_t(~bit);
    isr_ |= bit;
}

void pic8259::eoi() {
    for (int irq = 0; irq < 8; ++irq) {
        uint8_t bit = uint8_t(1u << irq);
        if (isr_ & bit) {
            isr_ &= uint8_t(~bit);
            return;
        }
    }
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
