/*
 * Answers the software interrupts of DOS for programs running on the machine. install() points the
 * vectors at handlers, and int21() looks up AH in a table of member functions, raising the in-DOS
 * count while a call runs. The calls defined here deal with vectors, the clock, the version and
 * the break flag. Ending a program is done by throwing program_exit, which unwinds out of the
 * handler. Dates and times come from the BIOS clock, and that is also where changes to them go.
 */
#include "pc/dos/dos.h"

#include <array>
#include <ctime>
#include <utility>

#include "pc/bios/bda.h"
#include "pc/dos/dos_internal.h"

namespace pc::dos {

kernel::kernel(machine& m, bios& b, program_registry& programs, const dos_config& cfg)
    : arena(m.mem), machine_(m), bios_(b), drive_(cfg.drive_dir, cfg.read_only), programs_(programs),
      code_{{dos_code_segment, 0}, 0x400, 0, 0} {
    // Both callbacks capture this kernel, so they may be used only while it exists.
    drive_.on_disk_access([this](bool write) { disk_access(write); });
    drive_.on_clock([this] { return int64_t(bios_.clock_now()); });
}

kernel::~kernel() = default;

void kernel::install() {
    // `service` is captured by value because the registered handler is called long after install()
    // has returned; `this` is a plain pointer, so the kernel has to outlive the calls.
    auto hook = [this](uint8_t vec, auto service) {
        machine_.set_vector(vec, machine_.code.add(code_, [this, service](regs& r) { service(*this, r); }));
    };
    hook(0x20, [](kernel& k, regs& r) { k.int20(r); });
    hook(0x21, [](kernel& k, regs& r) { k.int21(r); });
    hook(0x23, [](kernel& k, regs& r) { k.int23(r); });
    hook(0x24, [](kernel& k, regs& r) { k.int24(r); });
    hook(0x27, [](kernel& k, regs& r) { k.int27(r); });
    hook(0x29, [](kernel& k, regs& r) { k.int29(r); });
    hook(0x1B, [](kernel& k, regs& r) { k.int1b(r); });
    // 22h (the terminate address), 28h (idle) and 2Fh (multiplex: every
    // identifier is free) stay at the IRET until someone hooks them.
    machine_.mem.fill(uint32_t(dos_data_segment) << 4, 0, 16);
    // The BIOS data area gives memory in kilobytes and the arena wants paragraphs, 64 to the
    // kilobyte: 640 becomes A000h. The BIOS must have stored the size before install() runs.
    uint16_t end = uint16_t(machine_.mem.read16(bda::base + bda::memory_kb) * 64);
    arena.init(arena_first, end);
    init_files();
}

// The count lives in the PC's memory, where programs can read it through function 34h. It is a
// count and not a flag, so nested DOS calls keep it above zero until the outermost one ends.
in_dos_scope::in_dos_scope(kernel& k) : k_(k) {
    far_ptr p{dos_data_segment, in_dos_offset};
    k_.machine_.mem.write8(p, uint8_t(k_.machine_.mem.read8(p) + 1));
}

// Runs also when program_exit unwinds through a call, so a program that ends inside DOS does not
// leave the count raised.
in_dos_scope::~in_dos_scope() {
    far_ptr p{dos_data_segment, in_dos_offset};
    uint8_t v = k_.machine_.mem.read8(p);
    // Programs can write to this byte, so a zero is left alone and does not wrap to FFh.
    if (v) k_.machine_.mem.write8(p, uint8_t(v - 1));
}

// The table is built on the first call and then shared. Entries not listed stay null, which
// int21() tests for before calling.
kernel::function kernel::int21_function(uint8_t ah) {
    static const std::array<function, 256> table = [] {
        std::array<function, 256> t{};
        const std::pair<uint8_t, function> functions[] = {
            {0x00, &kernel::terminate_call},
            {0x01, &kernel::read_char_echoed_call},
            {0x02, &kernel::write_char_call},
            {0x06, &kernel::direct_console_call},
            {0x07, &kernel::read_char_raw_call},
            {0x08, &kernel::read_char_call},
            {0x09, &kernel::write_string_call},
            {0x0A, &kernel::read_line_call},
            {0x0B, &kernel::input_status_call},
            {0x0C, &kernel::flush_input_call},
            {0x0E, &kernel::select_disk_call},
            {0x19, &kernel::current_disk_call},
            {0x1A, &kernel::set_dta_call},
            {0x25, &kernel::set_vector_call},
            {0x2A, &kernel::get_date_call},
            {0x2B, &kernel::set_clock_call},
            {0x2C, &kernel::get_time_call},
            {0x2D, &kernel::set_clock_call},
            {0x2F, &kernel::get_dta_call},
            {0x30, &kernel::version_call},
            {0x31, &kernel::keep_call},
            {0x33, &kernel::break_flag_call},
            {0x34, &kernel::in_dos_address_call},
            {0x35, &kernel::get_vector_call},
            {0x36, &kernel::free_space_call},
            {0x39, &kernel::make_directory_call},
            {0x3A, &kernel::remove_directory_call},
            {0x3B, &kernel::change_directory_call},
            {0x3C, &kernel::create_call},
            {0x3D, &kernel::open_call},
            {0x3E, &kernel::close_call},
            {0x3F, &kernel::read_call},
            {0x40, &kernel::write_call},
            {0x41, &kernel::delete_call},
            {0x42, &kernel::seek_call},
            {0x43, &kernel::attributes_call},
            {0x44, &kernel::ioctl_call},
            {0x45, &kernel::duplicate_call},
            {0x46, &kernel::force_duplicate_call},
            {0x47, &kernel::current_directory_call},
            {0x48, &kernel::allocate_call},
            {0x49, &kernel::free_call},
            {0x4A, &kernel::resize_call},
            {0x4B, &kernel::exec_call},
            {0x4C, &kernel::exit_call},
            {0x4D, &kernel::exit_code_call},
            {0x4E, &kernel::find_first_call},
            {0x4F, &kernel::find_next_call},
            {0x50, &kernel::set_psp_call},
            {0x51, &kernel::get_psp_call},
            {0x56, &kernel::rename_call},
            {0x57, &kernel::file_time_call},
            {0x5B, &kernel::create_new_call},
            {0x60, &kernel::true_name_call},
            {0x62, &kernel::get_psp_call},
        };
        for (const auto& [code, fn] : functions) t[code] = fn;
        return t;
    }();
    return table[ah];
}

void kernel::int21(regs& r) {
    // DOS takes its calls with interrupts on.
    machine_.enable();
    in_dos_scope busy(*this);
    bool console = r.ah >= 0x01 && r.ah <= 0x0C;
    // The console functions 01h-0Ch are left out of this check, and the others are checked only
    // while the break flag is on.
    if (break_checking_ && !console) check_break();
    // Carry starts out clear, so a function need only set it to report an error.
    r.set_carry(false);
    if (function fn = int21_function(r.ah)) (this->*fn)(r);
    else r.al = 0;  // an unknown function does nothing
    // Not reached when the call leaves by an exception.
    reap();
}

void kernel::set_vector_call(regs& r) { machine_.set_vector(r.al, far_ptr{r.ds, r.dx}); }

void kernel::get_vector_call(regs& r) {
    far_ptr v = machine_.get_vector(r.al);
    r.es = v.seg;
    r.bx = v.off;
}

void kernel::get_date_call(regs& r) {
    std::time_t now = bios_.clock_now();
    std::tm t{};
    // The clock is split with no time zone, and set_clock_call() joins it again with timegm(), so
    // a value survives the round trip whatever zone the host is in.
    gmtime_r(&now, &t);
    // tm_year counts from 1900 and tm_mon from 0: 95 and 0 become 1995 and 1.
    r.cx = uint16_t(t.tm_year + 1900);
    r.dh = uint8_t(t.tm_mon + 1);
    r.dl = uint8_t(t.tm_mday);
    r.al = uint8_t(t.tm_wday);
}

void kernel::get_time_call(regs& r) {
    std::time_t now = bios_.clock_now();
    std::tm t{};
    gmtime_r(&now, &t);
    r.ch = uint8_t(t.tm_hour);
    r.cl = uint8_t(t.tm_min);
    r.dh = uint8_t(t.tm_sec);
    r.dl = uint8_t(bios_.clock_hundredths());
}

// 2Bh sets the date and keeps the time of day; 2Dh sets the time and keeps the
// date. Either moves the PC's clock, never the host's; AL FFh refuses a date
// outside 1980-2099 or a time that is none.
void kernel::set_clock_call(regs& r) {
    std::time_t now = bios_.clock_now();
    std::tm t{};
    gmtime_r(&now, &t);
    int hundredths = bios_.clock_hundredths();
    if (r.ah == 0x2B) {
        static const int days_in[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        int year = r.cx, month = r.dh, day = r.dl;
        bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
        // The month is tested before it is used as an index into days_in. February gets its extra
        // day only in a leap year, so 29 February 2000 is accepted and 29 February 1999 refused.
        if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1 ||
            day > days_in[month - 1] + (month == 2 && leap ? 1 : 0)) {
            r.al = 0xFF;
            return;
        }
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
    } else {
        // The registers are unsigned bytes, so upper limits are enough. Nothing has been changed
        // yet when a value is refused.
        if (r.ch > 23 || r.cl > 59 || r.dh > 59 || r.dl > 99) {
            r.al = 0xFF;
            return;
        }
        t.tm_hour = r.ch;
        t.tm_min = r.cl;
        t.tm_sec = r.dh;
        hundredths = r.dl;
    }
    // timegm() works from the date and time fields and ignores the old weekday still in `t`;
    // get_date_call() derives the weekday afresh.
    bios_.set_clock(timegm(&t), hundredths);
    r.al = 0;
}

void kernel::version_call(regs& r) {
    r.al = 5;  // DOS 5.0
    r.ah = 0;
    r.bx = 0;
    r.cx = 0;
}

void kernel::break_flag_call(regs& r) {
    // AL 0 reads the flag, 1 sets it from DL and 5 gives the boot drive, counted from A: as 1.
    // Other values change nothing here.
    if (r.al == 0) r.dl = break_checking_ ? 1 : 0;
    else if (r.al == 1) break_checking_ = r.dl != 0;
    else if (r.al == 5) r.dl = 3;  // booted from C:
}

// ES:BX points at the very byte in_dos_scope counts in, so a resident program can keep the address
// and look at it whenever it wakes.
void kernel::in_dos_address_call(regs& r) {
    r.es = dos_data_segment;
    r.bx = in_dos_offset;
}

void kernel::int1b(regs&) {
    // Ctrl-Break: noticed at the next DOS call that checks for it.
    break_pending_ = true;
}

// This is the default handler; a program that hooks 23h through set_vector_call() replaces it and
// decides for itself.
void kernel::int23(regs&) {
    // DOS's own Ctrl-C handler ends the program.
    throw program_exit{0, termination::ctrl_c, 0};
}

void kernel::int29(regs& r) { bios_.video.teletype(r.al); }

void kernel::int20(regs&) { throw program_exit{0, termination::normal, 0}; }

void kernel::int27(regs& r) {
    // DX is the resident size in bytes from the PSP.
    throw program_exit{0, termination::stays_resident, uint16_t((uint32_t(r.dx) + 15) / 16)};
}

}  // namespace pc::dos
