#pragma once
// What both serial drivers do the same way on the 8250: the check that a port is
// there, programming the port when it opens, and the transmit slot with its XOFF
// hold and time-out.
#include <cstdint>

#include "common/uart.h"

namespace uart {

// The standard base address of the index (0..3) is one of the four words of the
// BIOS's COM port table, in any slot: the port is there.
bool port_present(int index);

// Line format and rate, OUT2 on, the IRQ unmasked at the 8259, interrupts on
// received data only, a pending end of interrupt sent, the registers read clear.
void program_port(const port_config& cfg);

// An XOFF that no XON follows would hold every later character for good: line
// noise turns a '3' or an 'S' into one, and a UPS never sends XON unasked. A hold
// therefore ends this many BIOS ticks (about 3 s) after the XOFF: far longer than
// a far end that really flow-controls needs to drain a 1000-character buffer
// at 1200 baud, no longer than one failed poll.
constexpr uint32_t xoff_hold_limit_ticks = 54;

// One character waiting to be written. XOFF from the far end holds it until XON
// or the end of the hold; a later character replaces it, so at most one waits.
struct transmit_slot {
    uint8_t ch = 0;
    volatile uint16_t pending = 0;
    volatile uint16_t held = 0;  // XOFF came
    volatile uint32_t held_since = 0;  // the BIOS tick count when it came

    // The port interrupt saw XOFF.
    void hold();

    // Puts ch in the slot; unless held (a hold older than the limit is over), waits until the transmitter is empty or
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
