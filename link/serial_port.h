#pragma once
// gridward's serial port driver: the 8250 and the 8259 driven directly,
// reception under interrupt into a 1000-character ring, sending by polling with a
// 50-tick time-out, XON/XOFF both ways. Delays count the shell's timer ticks.
#include <cstdint>

#include "common/uart.h"
#include "common/uart_driver.h"
#include "pc/crt/crt.h"

namespace gridward {

// The counters the shell's timer-tick hook counts down (one step a tick).
struct tick_counters {
    volatile uint16_t tick_counter = 0;
    volatile uint16_t tx_timeout_ticks = 0;
    volatile uint16_t tx_timed_out = 0;
};
// The serial part of the tick: counters down, the time-out flag on the first
// tick after tx_timeout_ticks has reached 0.
void tick_step(tick_counters& t);

constexpr int rx_ring_size = 1000;

class serial_port {
public:
    explicit serial_port(tick_counters& ticks) : ticks_(ticks) {}

    void serial_open(const port_config& cfg);
    // keep_irq 1 leaves the UART's interrupt on and gives the vector back to the
    // handler that had it (the resident monitor's).
    void serial_close(int keep_irq);
    void serial_flush();
    void serial_putc(uint8_t ch);
    // The next n waiting characters (n at most serial_rx_count()) and a NUL.
    const char* serial_read(int n);
    int serial_rx_count() const { return rx_count_; }
    // Between serial_open and serial_close.
    int is_open() const { return open_; }
    // Waits trunc(seconds * 182 / 10 + 1) ticks.
    void wait_seconds(double seconds);
    int cpu_class() const { return cpu_class_; }
    tick_counters& ticks() { return ticks_; }
    // The standard base address of the index is in the BIOS port table.
    static bool port_present(int index) { return uart::port_present(index); }

private:
    void port_interrupt(crt::regs& r);
    void send(uint8_t ch);

    tick_counters& ticks_;
    const port_config* cfg_ = nullptr;
    uint8_t rx_ring_[rx_ring_size] = {};
    int write_pos_ = 0, read_pos_ = 0;
    volatile int rx_count_ = 0;
    char rx_text_[rx_ring_size + 1] = {};
    uart::transmit_slot tx_;
    uint16_t xoff_sent_ = 0;
    int cpu_class_ = 86;
    uint8_t vector_ = 0x0C;
    pc::far_ptr handler_, old_vector_;
    int open_ = 0;
};

}  // namespace gridward
