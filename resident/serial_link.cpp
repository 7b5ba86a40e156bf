#include "resident/serial_link.h"

#include "common/bios_ticks.h"
#include "common/cpu_class.h"
#include "common/uart.h"

namespace gwlog {

using namespace uart;

void serial_link::serial_open(const port_config& cfg) {
    cfg_ = &cfg;
    cpu_class_ = measure_cpu_class();
    program_port(cfg);
    vector_ = irq_vector(cfg.index);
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
    tx_.clear();
    crt::inportb(uint16_t(cfg_->base + data));
}

void serial_link::send(uint8_t ch) {
    tx_.send(uint16_t(cfg_->base), ch, tx_timeout_ticks_, tx_timed_out_);
}

void serial_link::serial_putc(uint8_t ch) { send(ch); }

const char* serial_link::serial_read(int n) {
    int i = 0;
    for (; i < n && rx_count_ > 0; ++i) {
        rx_text_[i] = char(rx_buffer_[read_pos_++]);
        crt::disable();
        rx_count_ = rx_count_ - 1;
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

void serial_link::wait_seconds(double seconds) { wait_seconds_on(tick_counter, seconds); }

void serial_link::port_interrupt(crt::regs& r) {
    uint16_t base = uint16_t(cfg_->base);
    if (crt::inportb(uint16_t(base + interrupt_id)) == id_received_data) {
        uint8_t ch = crt::inportb(uint16_t(base + data));
        if (ch == xoff) {
            tx_.hold();
        } else if (ch == xon) {
            tx_.release(base);
        } else if (write_pos_ < rx_buffer_size) {
            rx_buffer_[write_pos_++] = ch;
            rx_count_ = rx_count_ + 1;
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
    if (tick_counter) tick_counter = uint16_t(tick_counter - 1);
    if (tx_timeout_ticks_) tx_timeout_ticks_ = uint16_t(tx_timeout_ticks_ - 1);
    else tx_timed_out_ = 1;
}

}  // namespace gwlog
