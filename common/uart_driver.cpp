/*
 * Programs an 8250 port through its registers and sends characters one at a time under XON/XOFF
 * control. The foreground calls send while hold and release run in the port interrupt, so both
 * sides share the slot's flags, and whichever finds the character pending writes it.
 */
#include "common/uart_driver.h"

#include "common/bios_ticks.h"
#include "pc/bios/bda.h"
#include "pc/crt/crt.h"

namespace uart {

namespace {
constexpr uint16_t transmit_timeout_ticks = 50;
}  // namespace

bool port_present(int index) {
    if (index < 0 || index > 3) return false;
    for (int i = 0; i < 4; ++i)
        if (crt::peek(pc::bda::segment, uint16_t(pc::bda::com_ports + 2 * i)) == com_base[index]) return true;
    return false;
}

void program_port(const port_config& cfg) {
    uint16_t base = uint16_t(cfg.base);
    uint8_t lcr = line_control_of(cfg);
    // With the divisor latch bit set, the data and interrupt enable addresses reach the divisor's
    // low and high bytes. At 300 baud, 115200 / 300 = 384, so 128 goes out low and 1 high.
    crt::outportb(uint16_t(base + line_control), uint8_t(lcr | lcr_divisor_latch));
    uint16_t divisor = uint16_t(115200L / cfg.baud);
    crt::outportb(uint16_t(base + data), uint8_t(divisor));
    crt::outportb(uint16_t(base + interrupt_enable), uint8_t(divisor >> 8));
    // Without the latch bit those two addresses are data and interrupt enable again, which the
    // later accesses need.
    crt::outportb(uint16_t(base + line_control), lcr);
    crt::outportb(uint16_t(base + modem_control), uint8_t(crt::inportb(uint16_t(base + modem_control)) | mcr_out2));
    crt::outportb(0x21, uint8_t(crt::inportb(0x21) & ~irq_mask_bit(cfg.index)));
    crt::outportb(uint16_t(base + interrupt_enable), 0x01);
    crt::outportb(0x20, 0x20);
    crt::inportb(uint16_t(base + data));
    crt::inportb(uint16_t(base + line_status));
    crt::inportb(uint16_t(base + modem_status));
    crt::inportb(uint16_t(base + interrupt_id));
}

void transmit_slot::write_pending(uint16_t base) {
    // Taking the pending character and writing it is one step: an XON arriving
    // in between would write it a second time.
    crt::disable();
    if (pending) {
        pending = 0;
        crt::outportb(uint16_t(base + data), ch);
    }
    crt::enable();
}

void transmit_slot::hold() {
    held_since = bios_tick_count();
    held = 1;
}

void transmit_slot::send(uint16_t base, uint8_t c, volatile uint16_t& timeout_ticks, volatile uint16_t& timed_out) {
    ch = c;
    // Set before the hold is tested, so a held character is already waiting when XON calls
    // release.
    pending = 1;
    // An expired hold is noticed only here, at the next send: 54 ticks after the XOFF end it, 53
    // do not.
    if (held && ticks_between(held_since, bios_tick_count()) >= xoff_hold_limit_ticks) held = 0;
    if (held) return;
    timeout_ticks = transmit_timeout_ticks;
    timed_out = 0;
    while (!(crt::inportb(uint16_t(base + line_status)) & lsr_transmit_empty) && !timed_out) {
    }
    if (!timed_out) write_pending(base);
}

void transmit_slot::release(uint16_t base) {
    held = 0;
    if (!pending) return;
    while (!(crt::inportb(uint16_t(base + line_status)) & lsr_transmit_empty)) {
    }
    pending = 0;
    crt::outportb(uint16_t(base + data), ch);
}

}  // namespace uart
