// INT 14h, the serial ports as the BIOS drives them: by port I/O at the base the
// data area lists for the port in DX, with polling waits that give up after the
// port's time-out. The BIOS never touches a UART at boot: a port keeps whatever
// rate and frame it has until a program sets them here (AH=00h) or programs the
// chip itself.
#include "pc/bios/bda.h"
#include "pc/bios/bios.h"
#include "pc/devices/uart.h"

namespace pc {

namespace {

namespace reg = devices::uart_reg;
namespace lcr_bit = devices::lcr_bit;
namespace lsr_bit = devices::lsr_bit;
namespace mcr_bit = devices::mcr_bit;
namespace msr_bit = devices::msr_bit;

// AH=00h's rates, 110 to 9600 baud, by AL's bits 7-5: divisors of the 115200 Hz clock.
constexpr uint16_t rate_divisors[8] = {1047, 768, 384, 192, 96, 48, 24, 12};
// AL's bits 4-0 are the line control register's: parity, stop bits, word length.
constexpr uint8_t init_frame_bits = 0x1F;
// A character received may carry these errors back in AH.
constexpr uint8_t receive_errors = lsr_bit::overrun | lsr_bit::parity | lsr_bit::framing | lsr_bit::break_seen;

}  // namespace

bool bios::serial_wait(uint16_t port, uint8_t mask, nanoseconds until, uint8_t& last) {
    // Each read is an interrupt point; reads that find nothing changed let machine
    // time run on to the next event, as the loop would have spent it.
    for (;;) {
        last = m.in(port);
        if ((last & mask) == mask) return true;
        if (m.now() >= until) return false;
    }
}

void bios::int14(regs& r) {
    // The BIOS waits with interrupts on: the clock and the other devices go on.
    m.enable();
    uint16_t base = r.dx < 4 ? m.mem.read16(bda::base + bda::com_ports + 2 * r.dx) : 0;
    if (!base) {
        r.ah = com_timeout;  // no such port: nothing will ever answer
        return;
    }
    auto at = [base](uint16_t reg_offset) { return uint16_t(base + reg_offset); };
    nanoseconds until = m.now() + m.mem.read8(bda::base + bda::com_timeouts + r.dx) * com_timeout_unit;
    uint8_t status = 0;
    switch (r.ah) {
    case 0x00: {
        uint16_t divisor = rate_divisors[r.al >> 5];
        m.out(at(reg::lcr), lcr_bit::dlab);
        m.out(at(reg::data), uint8_t(divisor));
        m.out(at(reg::ier), uint8_t(divisor >> 8));
        m.out(at(reg::lcr), uint8_t(r.al & init_frame_bits));
        m.out(at(reg::ier), 0);
        r.ah = m.in(at(reg::lsr));
        r.al = m.in(at(reg::msr));
        break;
    }
    case 0x01:
        // Raise DTR and RTS, wait for the far end's DSR and CTS, then for room in
        // the transmitter.
        m.out(at(reg::mcr), uint8_t(m.in(at(reg::mcr)) | mcr_bit::dtr | mcr_bit::rts));
        if (!serial_wait(at(reg::msr), msr_bit::dsr | msr_bit::cts, until, status) ||
            !serial_wait(at(reg::lsr), lsr_bit::thr_empty, until, status)) {
            r.ah = uint8_t(m.in(at(reg::lsr)) | com_timeout);
            break;
        }
        m.out(at(reg::data), r.al);
        r.ah = status;
        break;
    case 0x02:
        // Raise DTR, wait for DSR, then for a character.
        m.out(at(reg::mcr), uint8_t(m.in(at(reg::mcr)) | mcr_bit::dtr));
        if (!serial_wait(at(reg::msr), msr_bit::dsr, until, status) ||
            !serial_wait(at(reg::lsr), lsr_bit::data_ready, until, status)) {
            r.ah = uint8_t(m.in(at(reg::lsr)) | com_timeout);
            break;
        }
        r.al = m.in(at(reg::data));
        r.ah = uint8_t(status & receive_errors);
        break;
    case 0x03:
        r.ah = m.in(at(reg::lsr));
        r.al = m.in(at(reg::msr));
        break;
    default:
        break;
    }
}

}  // namespace pc
