#pragma once
// The 8250/16450 UART as both programs drive it, and the standard COM ports.
#include <cstdint>

// The port to open: both programs fill it with 1200 baud, 8 data bits, no
// parity, 1 stop bit and the standard base address of the index.
struct port_config {
    int16_t index;      // 0..3 for COM1..COM4
    int16_t base;
    int16_t parity;     // the line control register's parity field, 0 = none
    int16_t stop_bits;
    int16_t data_bits;
    int16_t baud;
};

namespace uart {

// Registers, from the port's base address.
constexpr uint16_t data = 0, interrupt_enable = 1, interrupt_id = 2, line_control = 3, modem_control = 4,
                   line_status = 5, modem_status = 6;
constexpr uint8_t id_received_data = 0x04;
constexpr uint8_t lsr_transmit_empty = 0x20;
constexpr uint8_t mcr_dtr = 0x01, mcr_rts = 0x02, mcr_out2 = 0x08;
constexpr uint8_t lcr_divisor_latch = 0x80;

constexpr uint8_t xon = 0x11, xoff = 0x13;

// Base addresses of COM1..COM4, by port index.
constexpr uint16_t com_base[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
// Even indexes use IRQ 4 (vector 0Ch), odd ones IRQ 3 (vector 0Bh).
constexpr uint8_t irq_vector(int index) { return uint8_t(0x0C - (index & 1)); }
constexpr uint8_t irq_mask_bit(int index) { return uint8_t((index & 1) ? 0x08 : 0x10); }
// The line control register for a port's format, divisor latch closed.
constexpr uint8_t line_control_of(const port_config& c) {
    return uint8_t(((c.data_bits - 5) & 3) | (((c.stop_bits - 1) & 1) << 2) | ((c.parity & 7) << 3));
}

}  // namespace uart

// The port both programs open: COM1..COM4 by index (0..3), 1200 baud 8N1.
inline port_config ups_port_config(int index) {
    return port_config{int16_t(index), int16_t(uart::com_base[index]), 0, 1, 8, 1200};
}
