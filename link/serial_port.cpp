/*
 * Drives the UART with reception under interrupt and sending from the caller's side.
 * port_interrupt puts characters into the ring and serial_read takes them out; both change
 * rx_count_, and xoff_sent_ remembers that the other end was told to stop. The waits end only if
 * tick_step is called on each timer tick.
 */
#include "link/serial_port.h"

#include "common/bios_ticks.h"
#include "common/cpu_class.h"

namespace gridward {

using namespace uart;

namespace {
// XOFF goes out when a character arrives with 901 already waiting, which leaves 99 places for what
// is still on its way. The wide gap down to 100 keeps XOFF and XON from alternating rapidly.
constexpr int xoff_above = 900, xon_at_or_below = 100;
}  // namespace

// With tx_timeout_ticks at 50, fifty calls bring it to 0 and the 51st sets the flag. The tests for
// 0 keep the counters from wrapping to 65535.
void tick_step(tick_counters& t) {
    if (t.tick_counter) t.tick_counter = uint16_t(t.tick_counter - 1);
    if (t.tx_timeout_ticks) t.tx_timeout_ticks = uint16_t(t.tx_timeout_ticks - 1);
    else t.tx_timed_out = 1;
}

// Keeps the address of cfg, not a copy, so cfg must outlive the use of the port. open_ is set
// before the flush so that the flush also empties the receive register.
void serial_port::serial_open(const port_config& cfg) {
    cfg_ = &cfg;
    open_ = 1;
    cpu_class_ = measure_cpu_class();
    program_port(cfg);
    serial_flush();
    vector_ = irq_vector(cfg.index);
    if (handler_.null()) handler_ = crt::interrupt_handler([this](crt::regs& r) { port_interrupt(r); });
    pc::far_ptr current = crt::getvect(vector_);
    // Our own handler is never kept as the one to go back to.
    if (!(current == handler_)) {
        // Keeping our own handler here would make port_interrupt chain to itself.
        old_vector_ = current;
        crt::setvect(vector_, handler_);
    }
}

// Needs an earlier serial_open, because it reads cfg_. The interrupt is switched off before the
// vector changes hands.
void serial_port::serial_close(int keep_irq) {
    uint16_t base = uint16_t(cfg_->base);
    if (!keep_irq) {
        uint8_t mcr = crt::inportb(uint16_t(base + modem_control));
        crt::outportb(uint16_t(base + modem_control), uint8_t(mcr & ~mcr_out2));
        crt::outportb(uint16_t(base + interrupt_enable), 0);
        crt::outportb(0x20, 0x20);
    }
    if (!(old_vector_ == handler_)) crt::setvect(vector_, old_vector_);
    serial_flush();
    open_ = 0;
}

void serial_port::serial_flush() {
    write_pos_ = read_pos_ = 0;
    rx_count_ = 0;
    tx_.clear();
    // A closed port may belong to another program (the resident monitor): its
    // receive register is not ours to read.
    if (open_) crt::inportb(uint16_t(cfg_->base + data));
}

void serial_port::send(uint8_t ch) {
    tx_.send(uint16_t(cfg_->base), ch, ticks_.tx_timeout_ticks, ticks_.tx_timed_out);
}

void serial_port::serial_putc(uint8_t ch) { send(ch); }

// The text lies in a member buffer that the next call overwrites.
const char* serial_port::serial_read(int n) {
    for (int i = 0; i < n; ++i) {
        rx_text_[i] = char(rx_ring_[read_pos_]);
        // port_interrupt also changes rx_count_; an interrupt between reading and writing it here
        // would lose a character from the count.
        crt::disable();
        read_pos_ = (read_pos_ + 1) % rx_ring_size;
        rx_count_ = rx_count_ - 1;
        bool release = rx_count_ <= xon_at_or_below && xoff_sent_;
        crt::enable();
        if (release) {
            // Sent with interrupts on again, since the send time-out needs timer ticks to run.
            send(xon);
            xoff_sent_ = 0;
        }
    }
    rx_text_[n] = 0;
    return rx_text_;
}

// 0.5 s gives trunc(9.1 + 1) = 10 ticks. It overwrites any countdown running in tick_counter.
void serial_port::wait_seconds(double seconds) { wait_seconds_on(ticks_.tick_counter, seconds); }

void serial_port::port_interrupt(crt::regs& r) {
    uint16_t base = uint16_t(cfg_->base);
    if (crt::inportb(uint16_t(base + interrupt_id)) == id_received_data) {
        uint8_t ch = crt::inportb(uint16_t(base + data));
        if (ch == xoff) {
            tx_.hold();
        } else if (ch == xon) {
            tx_.release(base);
        } else {
            if (rx_count_ > xoff_above && !xoff_sent_) {
                send(xoff);
                xoff_sent_ = 1;
            }
            // When the ring is full the new character is dropped and the older ones stay intact.
            if (rx_count_ < rx_ring_size) {
                rx_ring_[write_pos_] = ch;
                write_pos_ = (write_pos_ + 1) % rx_ring_size;
                rx_count_ = rx_count_ + 1;
            }
        }
        crt::outportb(0x20, 0x20);
    }
    if (cpu_class_ == 386) crt::chain_intr(old_vector_, r);
}

}  // namespace gridward
