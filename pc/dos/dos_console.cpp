// The console: character and line input with DOS's editing, output through
// INT 29h, Ctrl-C and Ctrl-Break, and the critical-error handler's prompt.
#include <cstring>

#include "pc/bios/bda.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_internal.h"

namespace pc::dos {

namespace {
constexpr uint8_t ctrl_c = 0x03;

bool key_available(machine& m) {
    regs r;
    r.ah = 0x01;
    m.interrupt(0x16, r);
    return !r.zero();
}

uint16_t read_key(machine& m) {
    regs r;
    r.ah = 0x00;
    m.interrupt(0x16, r);
    return r.ax;
}

void write_text(kernel& k, const char* s) {
    while (*s) k.console_write(uint8_t(*s++));
}
}  // namespace

void kernel::console_write(uint8_t ch) {
    if (ch == '\t') {
        // DOS expands a tab to the next multiple of eight columns.
        uint8_t page = m.mem.read8(bda::base + bda::active_page);
        uint8_t col = m.mem.read8(bda::base + bda::cursor_pos + 2 * page);
        do console_write(' ');
        while (++col % 8);
        return;
    }
    regs r;
    r.al = ch;
    m.interrupt(0x29, r);
}

void kernel::do_break() {
    break_pending_ = false;
    write_text(*this, "^C\r\n");
    regs r;
    m.interrupt(0x23, r);
}

void kernel::check_break() {
    if (break_pending_) {
        // Ctrl-Break left a 0000h in the keyboard buffer; it goes with the break.
        uint16_t w;
        if (b.kbd.buffer_get(w, false) && w == 0) b.kbd.buffer_get(w, true);
        do_break();
        return;
    }
    uint16_t w;
    if (b.kbd.buffer_get(w, false) && (w & 0xFF) == ctrl_c) {
        b.kbd.buffer_get(w, true);
        do_break();
    }
}

uint16_t kernel::console_wait_key(bool breaks) {
    for (;;) {
        if (breaks && break_pending_) {
            check_break();
            continue;
        }
        if (key_available(m)) {
            uint16_t w = read_key(m);
            if (w == 0 && breaks) continue;  // the trace of a Ctrl-Break already handled
            if (breaks && (w & 0xFF) == ctrl_c) {
                do_break();
                continue;
            }
            return w;
        }
        // DOS is idle: resident programs may do their work now.
        regs idle;
        m.interrupt(0x28, idle);
        m.relax();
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
    uint8_t max = m.mem.read8(buffer);
    if (max == 0) return;
    std::string line;
    for (;;) {
        uint16_t w;
        try {
            w = console_wait_key(true);
        } catch (...) {
            throw;
        }
        uint8_t ch = uint8_t(w);
        if (ch == '\r') {
            console_write('\r');
            m.mem.write8(buffer + 1, uint8_t(line.size()));
            m.mem.write_block((buffer + 2).linear(), line.data(), line.size());
            m.mem.write8(buffer + uint16_t(2 + line.size()), '\r');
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
    m.mem.write8(scratch, 128);
    line_input(far_ptr{dos_data_segment, con_line_offset});
    uint8_t n = m.mem.read8(scratch + 1);
    console_line_.assign(n, 0);
    m.mem.read_block(scratch + 2, console_line_.data(), n);
    console_line_ += "\r\n";
    console_write('\n');
}

bool kernel::console_call(regs& r) {
    auto read_char = [&](bool breaks, bool show) {
        if (pending_scan_) {
            r.al = pending_scan_;
            pending_scan_ = 0;
            return;
        }
        uint16_t w = console_wait_key(breaks);
        r.al = uint8_t(w);
        if (r.al == 0) pending_scan_ = uint8_t(w >> 8);
        else if (show) echo(r.al);
    };
    switch (r.ah) {
    case 0x01:
        read_char(true, true);
        return true;
    case 0x02:
        check_break();
        console_write(r.dl);
        return true;
    case 0x06:
        if (r.dl != 0xFF) {
            console_write(r.dl);
            return true;
        }
        if (pending_scan_ || key_available(m)) {
            read_char(false, false);
            r.set_zero(false);
        } else {
            r.al = 0;
            r.set_zero(true);
        }
        return true;
    case 0x07:
        read_char(false, false);
        return true;
    case 0x08:
        read_char(true, false);
        return true;
    case 0x09: {
        check_break();
        uint32_t a = far_ptr{r.ds, r.dx}.linear();
        for (int n = 0; n < 0x10000; ++n) {
            uint8_t ch = m.mem.read8(a + uint32_t(n));
            if (ch == '$') break;
            console_write(ch);
        }
        r.al = '$';
        return true;
    }
    case 0x0A:
        line_input(far_ptr{r.ds, r.dx});
        return true;
    case 0x0B:
        check_break();
        r.al = (pending_scan_ || key_available(m)) ? 0xFF : 0x00;
        return true;
    case 0x0C: {
        b.kbd.buffer_clear();
        pending_scan_ = 0;
        uint8_t fn = r.al;
        if (fn == 0x01 || fn == 0x06 || fn == 0x07 || fn == 0x08 || fn == 0x0A) {
            r.ah = fn;
            return console_call(r);
        }
        return true;
    }
    default:
        return false;
    }
}

int kernel::critical_error(uint8_t info, uint8_t code, const char* device) {
    far_ptr flag{dos_data_segment, critical_flag_offset};
    // The device header the handler gets in BP:SI holds the device's name at +0Ah.
    far_ptr header{dos_data_segment, device_header_offset};
    m.mem.fill(header.linear(), 0, 18);
    if (device) {
        m.mem.write16(header + 4, 0x8000);  // a character device
        m.mem.write_block((header + 10).linear(), device, 8);
    }
    regs r;
    r.ah = info;
    r.al = 2;  // drive C:
    r.di = code;
    r.bp = header.seg;
    r.si = header.off;
    m.mem.write8(flag, 1);
    struct clear_flag {
        machine& m;
        far_ptr f;
        ~clear_flag() { m.mem.write8(f, 0); }
    } clear{m, flag};
    m.interrupt(0x24, r);
    // An answer the error does not allow becomes the next one that is: ignore
    // turns into fail, and fail into abort.
    uint8_t action = r.al;
    if (action == 0 && !(info & 0x20)) action = 3;
    if (action == 3 && !(info & 0x08)) action = 2;
    switch (action) {
    case 0: return 0;
    case 1: return 1;
    case 2: throw program_exit{0, 2, 0};
    default: return 3;
    }
}

void kernel::int24(regs& r) {
    static const char* const errors[] = {"Write protect", "Unknown unit", "Not ready", "Unknown command",
                                         "Data",          "Bad request",  "Seek",      "Unknown media",
                                         "Sector not found", "Printer out of paper", "Write fault",
                                         "Read fault",    "General failure"};
    uint8_t code = uint8_t(r.di);
    const char* what = code < sizeof errors / sizeof *errors ? errors[code] : "General failure";
    bool device = r.ah & 0x80;
    bool writing = r.ah & 0x01;
    write_text(*this, "\r\n");
    write_text(*this, what);
    write_text(*this, writing ? " error writing " : " error reading ");
    if (device) {
        char name[9] = {};
        m.mem.read_block(far_ptr{r.bp, uint16_t(r.si + 10)}.linear(), name, 8);
        for (int i = 7; i >= 0 && name[i] == ' '; --i) name[i] = 0;
        write_text(*this, "device ");
        write_text(*this, name);
    } else {
        write_text(*this, "drive C");
    }
    write_text(*this, "\r\nAbort, Retry, Fail?");
    bool ignore_allowed = r.ah & 0x20;
    for (;;) {
        m.enable();
        uint8_t ch = uint8_t(read_key(m));
        if (ch >= 'a' && ch <= 'z') ch = uint8_t(ch - 'a' + 'A');
        int action = ch == 'A' ? 2 : ch == 'R' ? 1 : ch == 'F' ? 3 : (ch == 'I' && ignore_allowed) ? 0 : -1;
        if (action < 0) continue;
        console_write(ch);
        write_text(*this, "\r\n");
        r.al = uint8_t(action);
        return;
    }
}

}  // namespace pc::dos
