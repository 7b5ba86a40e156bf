#include "pc/dos/dos.h"

#include <ctime>

#include "pc/bios/bda.h"
#include "pc/dos/dos_internal.h"

namespace pc::dos {

kernel::kernel(machine& mm, bios& bb, program_registry& programs, const dos_config& cfg)
    : m(mm), b(bb), c(cfg.drive_dir), arena(mm.mem), programs_(programs), cfg_(cfg),
      code_{{dos_code_segment, 0}, 0x400, 0, 0} {}

kernel::~kernel() = default;

void kernel::install() {
    auto hook = [this](uint8_t vec, void (kernel::*fn)(regs&)) {
        m.set_vector(vec, m.code.add(code_, [this, fn](regs& r) { (this->*fn)(r); }));
    };
    hook(0x20, &kernel::int20);
    hook(0x21, &kernel::int21);
    hook(0x23, &kernel::int23);
    hook(0x24, &kernel::int24);
    hook(0x27, &kernel::int27);
    hook(0x29, &kernel::int29);
    hook(0x1B, &kernel::int1b);
    // 22h (the terminate address), 28h (idle) and 2Fh (multiplex: every
    // identifier is free) stay at the IRET until someone hooks them.
    m.mem.fill(uint32_t(dos_data_segment) << 4, 0, 16);
    uint16_t end = uint16_t(m.mem.read16(bda::base + bda::memory_kb) * 64);
    arena.init(arena_first, end);
    init_files();
}

uint8_t kernel::in_dos() const { return m.mem.read8(far_ptr{dos_data_segment, in_dos_offset}); }

in_dos_scope::in_dos_scope(kernel& k) : k_(k) {
    far_ptr p{dos_data_segment, in_dos_offset};
    k_.m.mem.write8(p, uint8_t(k_.m.mem.read8(p) + 1));
}

in_dos_scope::~in_dos_scope() {
    far_ptr p{dos_data_segment, in_dos_offset};
    uint8_t v = k_.m.mem.read8(p);
    if (v) k_.m.mem.write8(p, uint8_t(v - 1));
}

void kernel::int21(regs& r) {
    // DOS takes its calls with interrupts on.
    m.enable();
    in_dos_scope busy(*this);
    bool console = r.ah >= 0x01 && r.ah <= 0x0C;
    if (break_checking && !console) check_break();
    r.set_carry(false);
    if (!console_call(r) && !file_call(r) && !memory_call(r) && !process_call(r) && !misc_call(r)) {
        r.al = 0;  // an unknown function does nothing
    }
    reap();
}

bool kernel::misc_call(regs& r) {
    switch (r.ah) {
    case 0x25:
        m.set_vector(r.al, far_ptr{r.ds, r.dx});
        return true;
    case 0x35: {
        far_ptr v = m.get_vector(r.al);
        r.es = v.seg;
        r.bx = v.off;
        return true;
    }
    case 0x2A: {
        std::time_t now = b.clock_now();
        std::tm t{};
        gmtime_r(&now, &t);
        r.cx = uint16_t(t.tm_year + 1900);
        r.dh = uint8_t(t.tm_mon + 1);
        r.dl = uint8_t(t.tm_mday);
        r.al = uint8_t(t.tm_wday);
        return true;
    }
    case 0x2C: {
        std::time_t now = b.clock_now();
        std::tm t{};
        gmtime_r(&now, &t);
        r.ch = uint8_t(t.tm_hour);
        r.cl = uint8_t(t.tm_min);
        r.dh = uint8_t(t.tm_sec);
        r.dl = uint8_t((m.now() / (10 * ns_per_ms)) % 100);
        return true;
    }
    case 0x2B:
    case 0x2D:
        r.al = 0xFF;  // the machine's clock is set from the command line, not by programs
        return true;
    case 0x30:
        r.al = 5;  // DOS 5.0
        r.ah = 0;
        r.bx = 0;
        r.cx = 0;
        return true;
    case 0x33:
        if (r.al == 0) r.dl = break_checking ? 1 : 0;
        else if (r.al == 1) break_checking = r.dl != 0;
        else if (r.al == 5) r.dl = 3;  // booted from C:
        return true;
    case 0x34:
        r.es = dos_data_segment;
        r.bx = in_dos_offset;
        return true;
    default:
        return false;
    }
}

void kernel::int1b(regs&) {
    // Ctrl-Break: noticed at the next DOS call that checks for it.
    break_pending_ = true;
}

void kernel::int23(regs&) {
    // DOS's own Ctrl-C handler ends the program.
    throw program_exit{0, 1, 0};
}

void kernel::int29(regs& r) { b.video.teletype(r.al); }

void kernel::int20(regs&) { throw program_exit{0, 0, 0}; }

void kernel::int27(regs& r) {
    // DX is the resident size in bytes from the PSP.
    throw program_exit{0, 3, uint16_t((uint32_t(r.dx) + 15) / 16)};
}

}  // namespace pc::dos
