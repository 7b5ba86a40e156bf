/*
 * Provides a PC's BIOS services as host code behind the interrupt vectors. install sets up the
 * vectors and the BIOS data area, and from then on the handlers keep much of their state in that
 * area, in the machine's own memory. The timer interrupt moves the tick count there, and the
 * keyboard interrupt puts keys in the buffer that the keyboard service empties. The calendar is
 * separate: it is worked out from machine time plus a shift, not from the ticks.
 */
#include "pc/bios/bios.h"

#include <cstdio>
#include <string>

#include "pc/bios/bda.h"
#include "pc/bios/key_codes.h"

namespace pc {

namespace {
uint32_t bda_addr(uint16_t off) { return bda::base + off; }
// Tens go in the high four bits and units in the low: 59 becomes 59h. Right for 0 to 99 only.
uint8_t to_bcd(int v) { return uint8_t(((v / 10) << 4) | (v % 10)); }
}  // namespace

bios::bios(machine& m_, devices::video_adapter& adapter, devices::keyboard_controller& keyboard,
           const bios_config& cfg)
    : m(m_), kbd(m_), video(m_, adapter), keyboard_(keyboard), cfg_(cfg), code_{bios_code_base, 0x1000, 0, 0} {
    // This callback, like the handlers that install adds, holds the object's address, so the
    // object must stay where it is while they can be called.
    video.on_bell = [this] { bell(); };
}

void bios::install() {
    m.mem.write8(bios_iret.linear(), iret_opcode);
    // Each vector first leads to the IRET, so an interrupt that nobody hooks just returns. The
    // hooks must come after this loop, which would overwrite them.
    for (int v = 0; v < 256; ++v) m.set_vector(uint8_t(v), bios_iret);

    // Each service is its own handler, called directly (a tick and a key poll come
    // through here tens of times a second).
    auto hook = [this](uint8_t vec, auto service) {
        m.set_vector(vec, m.code.add(code_, [this, service](regs& r) { service(*this, r); }));
    };
    hook(0x08, [](bios& b, regs& r) { b.int08(r); });
    hook(0x09, [](bios& b, regs& r) { b.int09(r); });
    hook(0x10, [](bios& b, regs& r) { b.video.int10(r); });
    hook(0x11, [](bios& b, regs& r) { b.int11(r); });
    hook(0x12, [](bios& b, regs& r) { b.int12(r); });
    hook(0x13, [](bios& b, regs& r) { b.int13(r); });
    hook(0x16, [](bios& b, regs& r) { b.int16(r); });
    // Read back right after the hook, while 16h still leads to this BIOS's own handler.
    keyboard_entry_ = m.get_vector(0x16);
    hook(0x17, [](bios& b, regs& r) { b.int17(r); });
    hook(0x1A, [](bios& b, regs& r) { b.int1a(r); });
    hook(0x14, [](bios& b, regs& r) { b.int14(r); });
    // 1Bh and 1Ch stay at the IRET: nothing happens until someone hooks them.

    m.mem.fill(bda::base, 0, 0x100);
    // coms and lpts count only the ports that exist: bases of 3F8h, 0, 3E8h, 0 fill the first two
    // words of the table and leave coms at 2.
    int coms = 0, lpts = 0;
    for (int i = 0; i < 4; ++i) {
        // The table lists the ports that exist, packed from COM1 on as the POST finds them.
        if (cfg_.com_bases[i]) m.mem.write16(bda_addr(bda::com_ports + 2 * coms++), cfg_.com_bases[i]);
        m.mem.write8(bda_addr(uint16_t(bda::com_timeouts + i)), 1);
    }
    for (int i = 0; i < 3; ++i)
        if (printers_[i]) m.mem.write16(bda_addr(bda::lpt_ports + 2 * lpts++), lpt_bases[i]);
    // The serial port count starts at bit 9 and the printer count at bit 14: two serial ports and
    // one printer give 4400h.
    uint16_t equipment = uint16_t((coms << 9) | (lpts << 14));
    m.mem.write16(bda_addr(bda::equipment), equipment);
    m.mem.write16(bda_addr(bda::memory_kb), cfg_.memory_kb);
    m.mem.write16(bda_addr(bda::kbd_buffer_start_ptr), bda::kbd_buffer);
    m.mem.write16(bda_addr(bda::kbd_buffer_end_ptr), bda::kbd_buffer_end);
    // Head equal to tail means an empty buffer.
    m.mem.write16(bda_addr(bda::kbd_head), bda::kbd_buffer);
    m.mem.write16(bda_addr(bda::kbd_tail), bda::kbd_buffer);

    std::time_t boot = cfg_.boot_clock;
    uint64_t seconds_today = uint64_t(boot % 86400);
    // A tick is 65536 timer clocks. Multiplying first, in 64 bits, keeps the fraction: dividing
    // first would make it 18 ticks a second instead of about 18.2.
    m.mem.write32(bda_addr(bda::tick_count), uint32_t(seconds_today * pit_hz / 65536));
    video.reset();
}

// Takes ownership of the device; index runs from 0 to 2. install writes the printer table and
// count, so a printer has to be attached before it to be listed there.
void bios::attach_printer(int index, std::unique_ptr<devices::printer_device> dev) {
    printers_[index] = std::move(dev);
}

std::time_t bios::clock_now() const {
    int64_t since_boot = int64_t(m.now()) + clock_shift_;
    int64_t second = int64_t(ns_per_s);
    // Rounds down also before the boot time, where plain division would round towards zero: 1.5 s
    // before boot gives -2, and clock_hundredths adds the 50 hundredths that lead back to -1.5.
    return cfg_.boot_clock + std::time_t(since_boot >= 0 ? since_boot / second : -((-since_boot + second - 1) / second));
}

int bios::clock_hundredths() const {
    int64_t second = int64_t(ns_per_s);
    int64_t part = (int64_t(m.now()) + clock_shift_) % second;
    // In C++ the remainder of a negative number is negative or zero; a second is added to bring it
    // into range.
    if (part < 0) part += second;
    return int(part / int64_t(10 * ns_per_ms));
}

void bios::set_clock(std::time_t local, int hundredths) {
    int64_t hundredth = int64_t(10 * ns_per_ms);
    // Only the shift changes, never machine time. Setting the clock to 10 s past the boot time
    // when 4 s have run gives a shift of 6 s.
    clock_shift_ = int64_t(local - cfg_.boot_clock) * int64_t(ns_per_s) + hundredths * hundredth - int64_t(m.now());
    // The time of day as a tick count, which the timer counts on from here.
    nanoseconds of_day = nanoseconds(local % 86400) * ns_per_s + nanoseconds(hundredths) * 10 * ns_per_ms;
    m.mem.write32(bda_addr(bda::tick_count), uint32_t(pit_ns_to_clocks(of_day) / 65536));
    // A midnight not yet collected belongs to the old time, so it is dropped.
    m.mem.write8(bda_addr(bda::midnight_flag), 0);
}

void bios::bell() {
    m.log.event(m.now(), "BEL", "");
    if (on_bell) on_bell();
}

void bios::int08(regs&) {
    uint32_t t = m.mem.read32(bda_addr(bda::tick_count)) + 1;
    // 1800AFh plus one wraps to 0. The flag is set, not counted, so two midnights without a read
    // in between look like one.
    if (t >= bda::ticks_per_day) {
        t = 0;
        m.mem.write8(bda_addr(bda::midnight_flag), 1);
    }
    m.mem.write32(bda_addr(bda::tick_count), t);
    regs r;
    m.interrupt(0x1C, r);
    // On a PC the 8259 holds back further timer interrupts until it gets this end-of-interrupt
    // command, so it goes out only after the 1Ch hook has returned.
    m.out(0x20, 0x20);
}

void bios::int09(regs&) {
    // The byte from the port is not used: the key comes as a whole word from take().
    m.in(devices::keyboard_controller::data_port);
    uint16_t word = keyboard_.take();
    if (word == key_codes::ctrl_break) {
        // The order matters: the flag is set and earlier keys are dropped before the 1Bh hook
        // runs, and the break word goes in last, where a program waiting for a key finds it.
        m.mem.write8(bda_addr(bda::break_flag), 0x80);
        kbd.buffer_clear();
        regs r;
        m.interrupt(0x1B, r);
        kbd.buffer_put(key_codes::ctrl_break);
    } else if (word != devices::keyboard_controller::no_key) {
        // A key that the buffer does not take is lost with a beep, but it is logged all the same.
        if (!kbd.buffer_put(word)) bell();
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", word);
        m.log.event(m.now(), "KBD", hex);
    }
    m.out(0x20, 0x20);
}

void bios::int11(regs& r) { r.ax = m.mem.read16(bda_addr(bda::equipment)); }

void bios::int12(regs& r) { r.ax = m.mem.read16(bda_addr(bda::memory_kb)); }

void bios::int13(regs& r) {
    // The drive is busy for a while; the BIOS waits with interrupts on.
    m.enable();
    m.consume(cfg_.disk_latency);
    // The answer is the same whatever function AH asks for: success, with no data moved.
    r.ah = 0;
    r.set_carry(false);
}

void bios::int16(regs& r) {
    uint16_t word;
    switch (r.ah) {
    case 0x00:
    case 0x10:
        // The wait needs interrupts on: int09 is what puts keys in the buffer, so with them off
        // the loop could go on for ever.
        m.enable();
        while (!kbd.buffer_get(word, true)) m.relax();
        r.ax = word;
        break;
    case 0x01:
    case 0x11:
        key_status(r);
        break;
    case 0x02:
    case 0x12:
        r.al = m.mem.read8(bda_addr(bda::shift_flags));
        break;
    case 0x05:
        // CX carries the key word; AL answers 0 when the buffer took it and 1 when it did not.
        r.al = kbd.buffer_put(r.cx) ? 0 : 1;
        break;
    default:
        break;
    }
}

void bios::key_status(regs& r) {
    // Enabling takes what is pending at once (the BIOS's STI).
    m.enable();
    uint16_t word;
    // Passing false leaves the key in the buffer, so a later read with AH 00h still gets it. The
    // zero flag is the answer: clear with the key in AX, set when none waits.
    if (kbd.buffer_get(word, false)) {
        r.ax = word;
        r.set_zero(false);
    } else {
        r.set_zero(true);
    }
}

void bios::int17(regs& r) {
    // DX is checked against the three slots before it is used as an index.
    if (r.dx > 2 || !printers_[r.dx]) {
        r.ah = 0;  // no port: nothing answers
        return;
    }
    devices::printer_device& p = *printers_[r.dx];
    switch (r.ah) {
    case 0x00: {
        uint8_t s = p.status();
        // A byte goes only to a printer that is not busy and reports neither an error nor missing
        // paper. Otherwise the timeout bit is returned at once, without any waiting.
        if ((s & lpt_not_busy) && !(s & (lpt_io_error | lpt_out_of_paper))) {
            if (p.write(r.al)) {
                m.log.bytes(m.now(), "LPT" + std::to_string(r.dx + 1), std::string(1, char(r.al)));
                r.ah = s;
            } else {
                // The byte was lost on the host side: the printer says so at once.
                r.ah = uint8_t(p.status() | lpt_io_error);
            }
        } else {
            r.ah = uint8_t(s | lpt_timeout);
        }
        break;
    }
    case 0x01:
        p.reset();
        r.ah = p.status();
        break;
    case 0x02:
        r.ah = p.status();
        break;
    default:
        break;
    }
}

void bios::int1a(regs& r) {
    std::time_t now = clock_now();
    std::tm t{};
    // The clock already holds local time, so gmtime_r splits it into fields without applying a
    // time zone.
    gmtime_r(&now, &t);
    switch (r.ah) {
    case 0x00: {
        uint32_t ticks = m.mem.read32(bda_addr(bda::tick_count));
        r.cx = uint16_t(ticks >> 16);
        r.dx = uint16_t(ticks);
        r.al = m.mem.read8(bda_addr(bda::midnight_flag));
        // Reading the ticks uses up the midnight flag, so only the first caller after midnight
        // sees it in AL.
        m.mem.write8(bda_addr(bda::midnight_flag), 0);
        break;
    }
    case 0x01:
        // Moves the tick count alone; the time and date from functions 02h and 04h come from
        // clock_now and stay as they were.
        m.mem.write32(bda_addr(bda::tick_count), (uint32_t(r.cx) << 16) | r.dx);
        m.mem.write8(bda_addr(bda::midnight_flag), 0);
        break;
    case 0x02:
        r.ch = to_bcd(t.tm_hour);
        r.cl = to_bcd(t.tm_min);
        r.dh = to_bcd(t.tm_sec);
        r.dl = 0;
        r.set_carry(false);
        break;
    case 0x04:
        // The year is split in two BCD bytes: for 2024, tm_year is 124, which gives 20h in CH and
        // 24h in CL.
        r.ch = to_bcd((t.tm_year + 1900) / 100);
        r.cl = to_bcd(t.tm_year % 100);
        r.dh = to_bcd(t.tm_mon + 1);
        r.dl = to_bcd(t.tm_mday);
        r.set_carry(false);
        break;
    default:
        break;
    }
}

}  // namespace pc
