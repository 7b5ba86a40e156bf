#pragma once
// gwlog's own serial link: the 8250 driven directly, reception under interrupt
// into a linear buffer, XON/XOFF both ways, and a timer hook of its own that
// counts tick_counter and the transmit time-out.
#include <cstdint>

#include "common/uart.h"
#include "common/uart_driver.h"
#include "pc/crt/crt.h"

namespace gwlog {


constexpr int rx_buffer_size = 1000;

class serial_link {
public:
    void serial_open(const port_config& cfg);
    void serial_close();
    void serial_flush();
    void serial_putc(uint8_t ch);
    // The next n waiting characters followed by NUL; n is at most rx_count.
    const char* serial_read(int n);
    int rx_count() const { return rx_count_; }
    // Waits trunc(seconds * 182 / 10 + 1) ticks.
    void wait_seconds(double seconds);
    int cpu_class() const { return cpu_class_; }
    bool holds_tick_vector(pc::far_ptr v) const { return v == tick_handler_; }
    // The port's vector still leads to this link first.
    bool vectors_are_ours() const;

    // The delay and time-out counter, counted down by the link's tick hook.
    volatile uint16_t tick_counter = 0;

private:
    void port_interrupt(crt::regs& r);
    void tick(crt::regs& r);
    void send(uint8_t ch);

    const port_config* cfg_ = nullptr;
    uint8_t rx_buffer_[rx_buffer_size] = {};
    int write_pos_ = 0, read_pos_ = 0;
    volatile int rx_count_ = 0;
    char rx_text_[rx_buffer_size + 1] = {};
    uart::transmit_slot tx_;
    uint16_t xoff_sent_ = 0;
    volatile uint16_t tx_timeout_ticks_ = 0;
    volatile uint16_t tx_timed_out_ = 0;
    int cpu_class_ = 86;
    uint8_t vector_ = 0x0C;
    pc::far_ptr handler_, old_port_vector_;
    pc::far_ptr tick_handler_, old_tick_vector_;
};

}  // namespace gwlog
