#include "resident/serial_link.h"

#include "common/cpu_class.h"
#include "common/uart.h"

namespace gwlog {

using namespace uart;

namespace {
constexpr uint16_t tx_timeout = 50;
}  // namespace

void serial_link::serial_open(const port_config& cfg) {
    cfg_ = &cfg;
    cpu_class_ = measure_cpu_class();
    uint16_t base = uint16_t(cfg.base);
    uint8_t lcr = line_control_of(cfg);
    crt::outportb(uint16_t(base + line_control), uint8_t(lcr | 0x80));
    uint16_t divisor = uint16_t(115200L / cfg.baud);
    crt::outportb(uint16_t(base + data), uint8_t(divisor));
    crt::outportb(uint16_t(base + interrupt_enable), uint8_t(divisor >> 8));
    crt::outportb(uint16_t(base + line_control), lcr);
    crt::outportb(uint16_t(base + modem_control), uint8_t(crt::inportb(uint16_t(base + modem_control)) | mcr_out2));
    // The IRQ follows from the index's lowest bit: even ports IRQ 4, odd IRQ 3.
    vector_ = irq_vector(cfg.index);
    crt::outportb(0x21, uint8_t(crt::inportb(0x21) & ~irq_mask_bit(cfg.index)));
    crt::outportb(uint16_t(base + interrupt_enable), 0x01);
    crt::outportb(0x20, 0x20);
    crt::inportb(uint16_t(base + data));
    crt::inportb(uint16_t(base + line_status));
    crt::inportb(uint16_t(base + modem_status));
    crt::inportb(uint16_t(base + interrupt_id));
    serial_flush();

    if (handler_.null()) handler_ = crt::interrupt_handler([this](crt::regs& r) { port_interrupt(r); });
    if (tick_handler_.null()) tick_handler_ = crt::interrupt_handler([this](crt::regs& r) { tick(r); });
    pc::far_ptr current = crt::getvect(vector_);
    if (!(current == handler_)) {
        old_port_vector_ = current;
        crt::setvect(vector_, handler_);
    }
    current = crt::getvect(0x1C);
    if (!(current == tick_handler_)) {
        old_tick_vector_ = current;
        crt::setvect(0x1C, tick_handler_);
    }
}

void serial_link::serial_close() {
    uint16_t base = uint16_t(cfg_->base);
    uint8_t mcr = crt::inportb(uint16_t(base + modem_control));
    crt::outportb(uint16_t(base + modem_control), uint8_t(mcr & ~(mcr_dtr | mcr_rts | mcr_out2)));
    crt::outportb(uint16_t(base + interrupt_enable), 0);
    crt::outportb(0x20, 0x20);
    if (!(old_port_vector_ == handler_)) crt::setvect(vector_, old_port_vector_);
    if (!(old_tick_vector_ == tick_handler_)) crt::setvect(0x1C, old_tick_vector_);
}

bool serial_link::vectors_are_ours() const {
    return crt::getvect(vector_) == handler_;
}

void serial_link::serial_flush() {
    write_pos_ = read_pos_ = 0;
    rx_count_ = 0;
    tx_pending_ = 0;
    tx_slot_ = 0;
    crt::inportb(uint16_t(cfg_->base + data));
}

void serial_link::write_pending() {
    // Taking the pending character and writing it is one step: an XON that
    // arrives in between would write it a second time.
    crt::disable();
    if (tx_pending_) {
        tx_pending_ = 0;
        crt::outportb(uint16_t(cfg_->base + data), tx_slot_);
    }
    crt::enable();
}

void serial_link::send(uint8_t ch) {
    tx_slot_ = ch;
    tx_pending_ = 1;
    if (tx_held_) return;
    tx_timeout_ticks_ = tx_timeout;
    tx_timed_out_ = 0;
    while (!(crt::inportb(uint16_t(cfg_->base + line_status)) & lsr_transmit_empty) && !tx_timed_out_) {
    }
    if (!tx_timed_out_) write_pending();
}

void serial_link::serial_putc(uint8_t ch) { send(ch); }

const char* serial_link::serial_read(int n) {
    int i = 0;
    for (; i < n && rx_count_ > 0; ++i) {
        rx_text_[i] = char(rx_buffer_[read_pos_++]);
        crt::disable();
        --rx_count_;
        bool emptied = rx_count_ == 0;
        if (emptied) write_pos_ = read_pos_ = 0;
        crt::enable();
        if (emptied && xoff_sent_) {
            send(xon);
            xoff_sent_ = 0;
        }
    }
    rx_text_[i] = 0;
    return rx_text_;
}

void serial_link::wait_seconds(double seconds) {
    tick_counter = uint16_t(int(seconds * 182 / 10 + 1));
    while (tick_counter) crt::relax();
}

void serial_link::port_interrupt(crt::regs& r) {
    uint16_t base = uint16_t(cfg_->base);
    if (crt::inportb(uint16_t(base + interrupt_id)) == id_received_data) {
        uint8_t ch = crt::inportb(uint16_t(base + data));
        if (ch == xoff) {
            tx_held_ = 1;
        } else if (ch == xon) {
            tx_held_ = 0;
            if (tx_pending_) {
                // Interrupts are off here: the wait relies on the UART becoming ready.
                while (!(crt::inportb(uint16_t(base + line_status)) & lsr_transmit_empty)) {
                }
                tx_pending_ = 0;
                crt::outportb(uint16_t(base + data), tx_slot_);
            }
        } else if (write_pos_ < rx_buffer_size) {
            rx_buffer_[write_pos_++] = ch;
            ++rx_count_;
            if (rx_count_ > 800 && !xoff_sent_) {
                send(xoff);
                xoff_sent_ = 1;
            }
        }
        crt::outportb(0x20, 0x20);
    }
    if (cpu_class_ == 386) crt::chain_intr(old_port_vector_, r);
}

void serial_link::tick(crt::regs& r) {
    crt::chain_intr(old_tick_vector_, r);
    if (tick_counter) --tick_counter;
    if (tx_timeout_ticks_) --tx_timeout_ticks_;
    else tx_timed_out_ = 1;
}

}  // namespace gwlog
