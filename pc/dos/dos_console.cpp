// The console: character and line input with DOS's editing, output through
// INT 29h, Ctrl-C and Ctrl-Break, and the critical-error handler's prompt.
#include "pc/bios/bda.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_internal.h"

namespace pc::dos {

namespace {
constexpr uint8_t ctrl_c = 0x03;

uint16_t read_key(machine& m) {
    regs r;
    r.ah = 0x00;
    m.interrupt(0x16, r);
    return r.ax;
}

}  // namespace

void kernel::console_text(const char* s) {
    while (*s) console_write(uint8_t(*s++));
}

void kernel::console_write(uint8_t ch) {
    if (ch == '\t') {
        // DOS expands a tab to the next multiple of eight columns.
        uint8_t page = machine_.mem.read8(bda::base + bda::active_page);
        uint8_t col = machine_.mem.read8(bda::base + bda::cursor_pos + 2 * page);
        do console_write(' ');
        while (++col % 8);
        return;
    }
    regs r;
    r.al = ch;
    machine_.interrupt(0x29, r);
}

void kernel::do_break() {
    break_pending_ = false;
    console_text("^C\r\n");
    regs r;
    machine_.interrupt(0x23, r);
}

void kernel::check_break() {
    if (break_pending_) {
        // Ctrl-Break left a 0000h in the keyboard buffer; it goes with the break.
        uint16_t w;
        if (bios_.kbd.buffer_get(w, false) && w == 0) bios_.kbd.buffer_get(w, true);
        do_break();
        return;
    }
    uint16_t w;
    if (bios_.kbd.buffer_get(w, false) && (w & 0xFF) == ctrl_c) {
        bios_.kbd.buffer_get(w, true);
        do_break();
    }
}

bool kernel::key_available() {
    // DOS asks at every turn of its wait: when nobody has hooked INT 16h, the
    // BIOS is asked straight, as the interrupt would ask it.
    if (machine_.get_vector(0x16) == bios_.keyboard_entry()) return bios_.key_waiting();
    regs r;
    r.ah = 0x01;
    machine_.interrupt(0x16, r);
    return !r.zero();
}

uint16_t kernel::console_wait_key(bool breaks) {
    for (;;) {
        if (breaks && break_pending_) {
            check_break();
            continue;
        }
        if (key_available()) {
            uint16_t w = read_key(machine_);
            if (w == 0 && breaks) continue;  // the trace of a Ctrl-Break already handled
            if (breaks && (w & 0xFF) == ctrl_c) {
                do_break();
                continue;
            }
            return w;
        }
        // DOS is idle: resident programs may do their work now.
        regs idle;
        machine_.interrupt(0x28, idle);
        machine_.relax();
    }
}

void kernel::echo(uint8_t ch) {
    if (ch < 0x20 && ch != '\r' && ch != '\n' && ch != '\t' && ch != 7 && ch != 8) {
        console_write('^');
        console_write(uint8_t(ch + '@'));
        return;
    }
    console_write(ch);
}

void kernel::line_input(far_ptr buffer) {
    uint8_t max = machine_.mem.read8(buffer);
    if (max == 0) return;
    std::string line;
    for (;;) {
        uint8_t ch = uint8_t(console_wait_key(true));
        if (ch == '\r') {
            console_write('\r');
            machine_.mem.write8(buffer + 1, uint8_t(line.size()));
            machine_.mem.write_block((buffer + 2).linear(), line.data(), line.size());
            machine_.mem.write8(buffer + uint16_t(2 + line.size()), '\r');
            return;
        }
        if (ch == 0x1B) {
            // Esc: the line is given up; a backslash, and a fresh line below.
            console_write('\\');
            console_write('\r');
            console_write('\n');
            line.clear();
            continue;
        }
        if (ch == 8 || ch == 0x7F) {
            if (!line.empty()) {
                bool control = uint8_t(line.back()) < 0x20 && line.back() != '\t';
                line.pop_back();
                for (int i = 0; i < (control ? 2 : 1); ++i) {
                    console_write(8);
                    console_write(' ');
                    console_write(8);
                }
            }
            continue;
        }
        if (ch == 0) continue;  // function and cursor keys do not edit here
        if (line.size() + 1 >= max) {
            console_write(7);
            continue;
        }
        line += char(ch);
        echo(ch);
    }
}

void kernel::console_read_line() {
    // A read of CON takes a whole edited line, then hands it out with CR LF.
    uint32_t scratch = far_ptr{dos_data_segment, con_line_offset}.linear();
    machine_.mem.write8(scratch, 128);
    line_input(far_ptr{dos_data_segment, con_line_offset});
    uint8_t n = machine_.mem.read8(scratch + 1);
    console_line_.assign(n, 0);
    machine_.mem.read_block(scratch + 2, console_line_.data(), n);
    console_line_ += "\r\n";
    console_write('\n');
}

void kernel::read_char(regs& r, bool breaks, bool echoed) {
    if (pending_scan_) {
        r.al = pending_scan_;
        pending_scan_ = 0;
        return;
    }
    uint16_t w = console_wait_key(breaks);
    r.al = uint8_t(w);
    if (r.al == 0) pending_scan_ = uint8_t(w >> 8);
    else if (echoed) echo(r.al);
}

void kernel::read_char_echoed_call(regs& r) { read_char(r, true, true); }

void kernel::write_char_call(regs& r) {
    check_break();
    console_write(r.dl);
}

void kernel::direct_console_call(regs& r) {
    if (r.dl != 0xFF) {
        console_write(r.dl);
        return;
    }
    if (pending_scan_ || key_available()) {
        read_char(r, false, false);
        r.set_zero(false);
    } else {
        r.al = 0;
        r.set_zero(true);
    }
}

void kernel::read_char_raw_call(regs& r) { read_char(r, false, false); }

void kernel::read_char_call(regs& r) { read_char(r, true, false); }

void kernel::write_string_call(regs& r) {
    check_break();
    uint32_t a = far_ptr{r.ds, r.dx}.linear();
    for (int n = 0; n < 0x10000; ++n) {
        uint8_t ch = machine_.mem.read8(a + uint32_t(n));
        if (ch == '$') break;
        console_write(ch);
    }
    r.al = '$';
}

void kernel::read_line_call(regs& r) { line_input(far_ptr{r.ds, r.dx}); }

void kernel::input_status_call(regs& r) {
    check_break();
    r.al = (pending_scan_ || key_available()) ? 0xFF : 0x00;
}

void kernel::flush_input_call(regs& r) {
    bios_.kbd.buffer_clear();
    pending_scan_ = 0;
    // Then the input function AL names, if it is one.
    uint8_t fn = r.al;
    if (fn == 0x01 || fn == 0x06 || fn == 0x07 || fn == 0x08 || fn == 0x0A) {
        r.ah = fn;
        (this->*int21_function(fn))(r);
    }
}

critical_action kernel::critical_error(uint8_t info, uint8_t code, const char* device) {
    far_ptr flag{dos_data_segment, critical_flag_offset};
    // The device header the handler gets in BP:SI holds the device's name at +0Ah.
    far_ptr header{dos_data_segment, device_header_offset};
    machine_.mem.fill(header.linear(), 0, 18);
    if (device) {
        machine_.mem.write16(header + 4, 0x8000);  // a character device
        machine_.mem.write_block((header + 10).linear(), device, 8);
    }
    regs r;
    r.ah = info;
    r.al = 2;  // drive C:
    r.di = code;
    r.bp = header.seg;
    r.si = header.off;
    machine_.mem.write8(flag, 1);
    struct clear_flag {
        machine& on;
        far_ptr f;
        ~clear_flag() { on.mem.write8(f, 0); }
    } clear{machine_, flag};
    machine_.interrupt(0x24, r);
    // An answer the error does not allow becomes the next one that is: ignore
    // turns into fail, and fail into abort.
    uint8_t action = r.al;
    if (action == critical_ignore && !(info & critical_ignore_allowed)) action = critical_fail;
    if (action == critical_fail && !(info & critical_fail_allowed)) action = critical_abort;
    switch (action) {
    case critical_ignore: return critical_ignore;
    case critical_retry: return critical_retry;
    case critical_abort: throw program_exit{0, termination::critical_error, 0};
    default: return critical_fail;
    }
}

void kernel::int24(regs& r) {
    static const char* const errors[] = {"Write protect", "Unknown unit", "Not ready", "Unknown command",
                                         "Data",          "Bad request",  "Seek",      "Unknown media",
                                         "Sector not found", "Printer out of paper", "Write fault",
                                         "Read fault",    "General failure"};
    uint8_t code = uint8_t(r.di);
    const char* what = code < sizeof errors / sizeof *errors ? errors[code] : "General failure";
    bool device = r.ah & critical_device;
    bool writing = r.ah & critical_writing;
    console_text("\r\n");
    console_text(what);
    console_text(writing ? " error writing " : " error reading ");
    if (device) {
        char name[9] = {};
        machine_.mem.read_block(far_ptr{r.bp, uint16_t(r.si + 10)}.linear(), name, 8);
        for (int i = 7; i >= 0 && name[i] == ' '; --i) name[i] = 0;
        console_text("device ");
        console_text(name);
    } else {
        console_text("drive C");
    }
    console_text("\r\nAbort, Retry, Fail?");
    bool ignore_allowed = r.ah & critical_ignore_allowed;
    for (;;) {
        machine_.enable();
        uint8_t ch = uint8_t(read_key(machine_));
        if (ch >= 'a' && ch <= 'z') ch = uint8_t(ch - 'a' + 'A');
        int action = ch == 'A'                       ? critical_abort
                     : ch == 'R'                     ? critical_retry
                     : ch == 'F'                     ? critical_fail
                     : (ch == 'I' && ignore_allowed) ? critical_ignore
                                                     : -1;
        if (action < 0) continue;
        console_write(ch);
        console_text("\r\n");
        r.al = uint8_t(action);
        return;
    }
}

}  // namespace pc::dos
