#pragma once
// The primary 8259 interrupt controller: request, in-service and mask registers,
// fixed priority with IRQ0 highest, non-specific end of interrupt. Vector base 08h.
#include <cstdint>

#include "pc/machine/port_bus.h"

namespace pc {

class pic8259 : public port_device {
public:
    static constexpr uint8_t vector_base = 0x08;

    // An edge on the request line: the request stays latched until acknowledged.
    void raise(int irq) { irr_ |= uint8_t(1u << irq); }
    // Level-style line: a rising edge latches a request, a falling edge withdraws
    // one that was not acknowledged yet.
    void set_line(int irq, bool level) {
        uint8_t bit = uint8_t(1u << irq);
        bool was = lines_ & bit;
        if (level && !was) irr_ |= bit;
        if (!level && was) irr_ &= uint8_t(~bit);
        lines_ = level ? (lines_ | bit) : (lines_ & ~bit);
    }

    // The IRQ the CPU would take now, or -1.
    // Checked at every interrupt point: inline.
    int pending() const {
        uint8_t req = irr_ & uint8_t(~imr_);
        if (!req) return -1;  // nothing requested: the common case
        int irq = __builtin_ctz(req);
        // Something of higher or equal priority in service holds it back.
        if (isr_ & uint8_t((2u << irq) - 1)) return -1;
        return irq;
    }
    // The CPU takes the IRQ: request cleared, in-service set.
    void acknowledge(int irq) {
        uint8_t bit = uint8_t(1u << irq);
        irr_ &= uint8_t(~bit);
        isr_ |= bit;
    }
    void eoi();

    uint8_t irr() const { return irr_; }
    uint8_t isr() const { return isr_; }
    uint8_t imr() const { return imr_; }

    uint8_t port_in(uint16_t port) override;
    void port_out(uint16_t port, uint8_t value) override;

private:
    uint8_t irr_ = 0, isr_ = 0, imr_ = 0, lines_ = 0;
    bool read_isr_ = false;
};

}  // namespace pc
