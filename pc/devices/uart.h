#pragma once
// The 8250/16450 UART at base+0..7: one receive register, a transmit holding
// register in front of the shift register, the divisor latch, line and modem
// control and status, the interrupt identification with its fixed priorities,
// and the loopback mode.
#include <cstdint>
#include <functional>
#include <string>

#include "pc/devices/line.h"
#include "pc/machine/machine.h"

namespace pc::devices {

// Register offsets from the base address.
namespace uart_reg {
constexpr uint16_t data = 0;        // RBR / THR; divisor low with DLAB
constexpr uint16_t ier = 1;         // divisor high with DLAB
constexpr uint16_t iir = 2;
constexpr uint16_t lcr = 3;
constexpr uint16_t mcr = 4;
constexpr uint16_t lsr = 5;
constexpr uint16_t msr = 6;
constexpr uint16_t scratch = 7;
}  // namespace uart_reg

namespace ier_bit {
constexpr uint8_t rx_data = 0x01, thr_empty = 0x02, line_status = 0x04, modem_status = 0x08;
constexpr uint8_t all = 0x0F;
}
// What the IIR reads, highest priority first; bit 0 set: nothing pending.
namespace iir_id {
constexpr uint8_t line_status = 0x06, rx_data = 0x04, thr_empty = 0x02, modem_status = 0x00, none = 0x01;
}
namespace lcr_bit {
constexpr uint8_t frame = 0x3F;  // word length, stop bits, parity: the line_format's frame
constexpr uint8_t set_break = 0x40, dlab = 0x80;
}
namespace mcr_bit {
constexpr uint8_t dtr = 0x01, rts = 0x02, out1 = 0x04, out2 = 0x08, loop = 0x10;
constexpr uint8_t all = 0x1F;
}
namespace lsr_bit {
constexpr uint8_t data_ready = 0x01, overrun = 0x02, parity = 0x04, framing = 0x08, break_seen = 0x10,
                  thr_empty = 0x20, tx_empty = 0x40;
}
// The lines in bits 4-7; bits 0-3 record a change of CTS, DSR or DCD, or the
// trailing edge of RI, until the MSR is read.
namespace msr_bit {
constexpr uint8_t delta_cts = 0x01, delta_dsr = 0x02, ri_ended = 0x04, delta_dcd = 0x08;
constexpr uint8_t cts = 0x10, dsr = 0x20, ri = 0x40, dcd = 0x80;
constexpr uint8_t deltas = 0x0F, lines = 0xF0;
}

class uart : public port_device, public line_port {
public:
    // `name` ("COM1") names the port in the trace.
    uart(machine& m, std::string name, uint16_t base);
    ~uart() override;
    uart(const uart&) = delete;
    uart& operator=(const uart&) = delete;

    // What the cable leads to; null: nothing plugged in.
    void connect(line_backend* far);
    // The interrupt output as it leaves the card: only while OUT2 is set.
    std::function<void(bool level)> on_interrupt;

    const std::string& name() const { return name_; }
    line_format format() const { return line_format{uint16_t(dll_ | (dlm_ << 8)), uint8_t(lcr_ & lcr_bit::frame)}; }

    uint8_t port_in(uint16_t port) override;
    void port_out(uint16_t port, uint8_t value) override;

    void receive(uint8_t byte, const line_format& sent_as) override;
    void receive_break() override;
    void set_modem_inputs(const modem_inputs& in) override;

private:
    bool loopback() const { return mcr_ & mcr_bit::loop; }
    // Every register access ends with update_interrupt(): the check is inline, the
    // change (rare: a byte arrives, the program reads it) is not.
    uint8_t identify() const {
        if ((ier_ & ier_bit::line_status) && errors_) return iir_id::line_status;
        if ((ier_ & ier_bit::rx_data) && data_ready_) return iir_id::rx_data;
        if ((ier_ & ier_bit::thr_empty) && thre_pending_) return iir_id::thr_empty;
        if ((ier_ & ier_bit::modem_status) && (msr_ & msr_bit::deltas)) return iir_id::modem_status;
        return iir_id::none;
    }
    uint8_t line_status() const;
    void update_interrupt() {
        // In loopback the OUT2 pin is held inactive, which cuts the line to the 8259 too.
        bool level = (mcr_ & mcr_bit::out2) && !loopback() && identify() != iir_id::none;
        if (level != irq_out_) interrupt_changed(level);
    }
    void interrupt_changed(bool level);
    void write_holding(uint8_t v);
    void load_shift_register();
    void shift_done();
    void take(uint8_t byte, const line_format& sent_as);
    void take_break();
    void write_mcr(uint8_t v);
    void write_lcr(uint8_t v);
    void set_inputs(const modem_inputs& in);
    void control_changed();

    machine& m_;
    std::string name_;
    // The trace's sources for the two directions, made once: a byte is logged often.
    std::string sent_source_, received_source_;
    uint16_t base_;
    line_backend* far_ = nullptr;

    uint8_t rbr_ = 0, thr_ = 0, tsr_ = 0, ier_ = 0, lcr_ = 0, mcr_ = 0, scr_ = 0;
    uint8_t dll_ = 12, dlm_ = 0;  // 9600 baud until a program sets its own rate
    bool data_ready_ = false, thr_full_ = false, shifting_ = false, thre_pending_ = false;
    uint8_t errors_ = 0;  // overrun, parity, framing, break: until the LSR is read
    uint8_t msr_ = 0;     // msr_bit
    modem_inputs external_;
    bool dtr_out_ = false, rts_out_ = false;
    line_format shift_format_;
    event_id shift_event_ = 0, loop_break_event_ = 0;
    bool irq_out_ = false;
};

}  // namespace pc::devices
