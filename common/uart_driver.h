#pragma once
// What both serial drivers do the same way on the 8250: programming the port
// when it opens, and the transmit slot with its XOFF hold and time-out.
#include <cstdint>

#include "common/uart.h"

namespace uart {

// Line format and rate, OUT2 on, the IRQ unmasked at the 8259, interrupts on
// received data only, a pending end of interrupt sent, the registers read clear.
void program_port(const port_config& cfg);

// One character waiting to be written. XOFF from the far end holds it until XON;
// a later character replaces it, so at most one waits.
struct transmit_slot {
    uint8_t ch = 0;
    volatile uint16_t pending = 0;
    volatile uint16_t held = 0;  // XOFF came

    // Puts ch in the slot; unless held, waits until the transmitter is empty or
    // the time-out flag rises (the caller's tick hook counts `timeout_ticks`
    // down), and writes it. A character that timed out stays pending.
    void send(uint16_t base, uint8_t c, volatile uint16_t& timeout_ticks, volatile uint16_t& timed_out);
    // The port interrupt saw XON: the pending character goes out. Interrupts are
    // off there, so the wait relies on the UART becoming ready.
    void release(uint16_t base);
    void clear() {
        pending = 0;
        ch = 0;
    }

private:
    void write_pending(uint16_t base);
};

}  // namespace uart
