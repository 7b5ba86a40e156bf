#include "pc/devices/uart.h"

namespace pc::devices {

uart::uart(machine& m, std::string name, uint16_t base)
    : m_(m), name_(std::move(name)), sent_source_(name_ + ">"), received_source_(name_ + "<"), base_(base) {
    m_.ports.attach(base_, 8, this);
    // The status registers change only with the line: a driver polling them may
    // let machine time jump to the next event.
    m_.mark_status_port(uint16_t(base_ + uart_reg::lsr));
    m_.mark_status_port(uint16_t(base_ + uart_reg::msr));
}

uart::~uart() {
    if (shift_event_) m_.events.cancel(shift_event_);
    if (loop_break_event_) m_.events.cancel(loop_break_event_);
    m_.ports.detach(base_, 8);
}

void uart::connect(line_backend* far) {
    if (far_) far_->attach(nullptr);
    far_ = far;
    if (!far_) {
        set_modem_inputs({});  // an empty socket drives no line
        return;
    }
    far_->attach(this);
    far_->format_changed(format());
    far_->set_control(dtr_out_, rts_out_);
}

uint8_t uart::line_status() const {
    uint8_t v = errors_;
    if (data_ready_) v |= lsr_bit::data_ready;
    if (!thr_full_) v |= lsr_bit::thr_empty;
    if (!thr_full_ && !shifting_) v |= lsr_bit::tx_empty;
    return v;
}

void uart::interrupt_changed(bool level) {
    irq_out_ = level;
    if (on_interrupt) on_interrupt(level);
}

uint8_t uart::port_in(uint16_t port) {
    uint8_t v = 0xFF;
    switch (port - base_) {
    case uart_reg::data:
        if (lcr_ & lcr_bit::dlab) return dll_;
        data_ready_ = false;
        v = rbr_;
        break;
    case uart_reg::ier:
        return (lcr_ & lcr_bit::dlab) ? dlm_ : ier_;
    case uart_reg::iir:
        v = identify();
        if (v == iir_id::thr_empty) thre_pending_ = false;  // reading the IIR answers a THRE interrupt
        break;
    case uart_reg::lcr:
        return lcr_;
    case uart_reg::mcr:
        return mcr_;
    case uart_reg::lsr:
        v = line_status();
        errors_ = 0;
        break;
    case uart_reg::msr:
        v = msr_;
        msr_ &= msr_bit::lines;
        break;
    case uart_reg::scratch:
        return scr_;
    }
    update_interrupt();
    return v;
}

void uart::port_out(uint16_t port, uint8_t value) {
    switch (port - base_) {
    case uart_reg::data:
        if (lcr_ & lcr_bit::dlab) {
            dll_ = value;
            if (far_) far_->format_changed(format());
        } else {
            write_holding(value);
        }
        break;
    case uart_reg::ier:
        if (lcr_ & lcr_bit::dlab) {
            dlm_ = value;
            if (far_) far_->format_changed(format());
        } else {
            ier_ = value & ier_bit::all;
            // Enabling the THRE interrupt while the register is empty asks for one at once.
            if ((ier_ & ier_bit::thr_empty) && !thr_full_) thre_pending_ = true;
        }
        break;
    case uart_reg::lcr:
        write_lcr(value);
        break;
    case uart_reg::mcr:
        write_mcr(value);
        break;
    case uart_reg::scratch:
        scr_ = value;
        break;
    default:  // IIR, LSR and MSR are read-only
        break;
    }
    update_interrupt();
}

void uart::write_lcr(uint8_t v) {
    uint8_t old = lcr_;
    lcr_ = v;
    if ((old & lcr_bit::frame) != (v & lcr_bit::frame) && far_) far_->format_changed(format());
    if ((old ^ v) & lcr_bit::set_break) {
        bool on = v & lcr_bit::set_break;
        if (!loopback()) {
            if (far_) far_->set_break(on);
        } else if (on && !loop_break_event_) {
            // The own receiver sees the break once the line has been spacing a character long.
            loop_break_event_ = m_.events.schedule(m_.now() + format().char_time(), [this] {
                loop_break_event_ = 0;
                if (loopback() && (lcr_ & lcr_bit::set_break)) take_break();
            });
        }
    }
}

void uart::write_mcr(uint8_t v) {
    mcr_ = v & mcr_bit::all;
    control_changed();
}

void uart::control_changed() {
    // The outputs reach the cable only outside loopback; inside it they feed the inputs.
    bool dtr = !loopback() && (mcr_ & mcr_bit::dtr), rts = !loopback() && (mcr_ & mcr_bit::rts);
    if (dtr != dtr_out_ || rts != rts_out_) {
        dtr_out_ = dtr;
        rts_out_ = rts;
        if (far_) far_->set_control(dtr, rts);
    }
    if (loopback())
        set_inputs({bool(mcr_ & mcr_bit::rts), bool(mcr_ & mcr_bit::dtr), bool(mcr_ & mcr_bit::out1),
                    bool(mcr_ & mcr_bit::out2)});
    else
        set_inputs(external_);
}

void uart::set_modem_inputs(const modem_inputs& in) {
    external_ = in;
    if (!loopback()) set_inputs(in);
}

void uart::set_inputs(const modem_inputs& in) {
    using namespace msr_bit;
    uint8_t now = uint8_t((in.cts ? cts : 0) | (in.dsr ? dsr : 0) | (in.ri ? ri : 0) | (in.dcd ? dcd : 0));
    uint8_t old = msr_ & lines, changed = uint8_t(old ^ now);
    uint8_t seen = msr_ & deltas;
    if (changed & cts) seen |= delta_cts;
    if (changed & dsr) seen |= delta_dsr;
    if ((old & ri) && !(now & ri)) seen |= ri_ended;  // only the trailing edge of RI
    if (changed & dcd) seen |= delta_dcd;
    msr_ = uint8_t(now | seen);
    update_interrupt();
}

void uart::write_holding(uint8_t v) {
    thre_pending_ = false;
    thr_ = v;  // a character written before the register was empty replaces the one waiting
    thr_full_ = true;
    if (!shifting_) load_shift_register();
}

void uart::load_shift_register() {
    tsr_ = thr_;
    thr_full_ = false;
    thre_pending_ = true;
    shifting_ = true;
    shift_format_ = format();
    if (!loopback() && !(lcr_ & lcr_bit::set_break) && m_.log.active()) {
        char sent = char(tsr_);
        m_.log.bytes(m_.now(), sent_source_, std::string_view(&sent, 1));
    }
    shift_event_ = m_.events.schedule(m_.now() + shift_format_.char_time(), [this] {
        shift_event_ = 0;
        shift_done();
    });
}

void uart::shift_done() {
    shifting_ = false;
    uint8_t byte = tsr_;
    // A break holds the line spacing: the character never reaches anyone.
    if (!(lcr_ & lcr_bit::set_break)) {
        if (loopback()) take(byte, shift_format_);
        else if (far_) far_->transmit(byte, shift_format_);
    }
    if (thr_full_ && !shifting_) load_shift_register();
    update_interrupt();
}

void uart::receive(uint8_t byte, const line_format& sent_as) {
    if (loopback()) return;  // the receiver listens to its own transmitter only
    take(byte, sent_as);
    if (m_.log.active()) {
        char received = char(rbr_);
        m_.log.bytes(m_.now(), received_source_, std::string_view(&received, 1));
    }
}

void uart::take(uint8_t byte, const line_format& sent_as) {
    decoded_char c = decode(byte, sent_as, format());
    if (data_ready_) errors_ |= lsr_bit::overrun;  // the one receive register is overwritten
    rbr_ = c.byte;
    data_ready_ = true;
    if (c.parity_error) errors_ |= lsr_bit::parity;
    if (c.framing_error) errors_ |= lsr_bit::framing;
    update_interrupt();
}

void uart::receive_break() {
    if (loopback()) return;
    take_break();
    m_.log.event(m_.now(), received_source_, "break");
}

void uart::take_break() {
    if (data_ready_) errors_ |= lsr_bit::overrun;
    rbr_ = 0;  // a break arrives as a zero character
    data_ready_ = true;
    errors_ |= lsr_bit::break_seen;
    update_interrupt();
}

}  // namespace pc::devices
