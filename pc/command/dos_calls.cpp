// The interpreter reaches DOS as any program does: names and buffers go through
// its own transfer area.
#include <algorithm>

#include "pc/command/interpreter.h"
#include "pc/crt/crt.h"
#include "pc/dos/dos.h"

namespace pc::command {

namespace {
// Where standard output is written from, a piece at a time: above the DTA, clear
// of the names and buffers the commands keep below it.
constexpr uint16_t output_at = 0x740, output_size = 0x80;
constexpr uint16_t input_at = 0x7E0;  // one byte read from standard input (0x7F0: pipeline.cpp's)
unsigned short_write_count = 0;
bool last_was_cr = false;  // the console's last byte, for a CR LF cut in two
}  // namespace

unsigned short_writes() { return short_write_count; }

far_ptr scratch(uint16_t offset) { return far_ptr{crt::psp(), uint16_t(dos::transfer_offset + offset)}; }

int name_call(uint8_t ah, uint8_t al, const std::string& name, regs& r) {
    far_ptr s = scratch();
    crt::movedata_to(s, name.c_str(), uint16_t(std::min<size_t>(name.size() + 1, 128)));
    crt::pokeb(s.seg, uint16_t(s.off + 127), 0);
    r.ah = ah;
    r.al = al;
    r.ds = s.seg;
    r.dx = s.off;
    crt::intdos(&r, &r);
    return r.carry() ? r.ax : 0;
}

bool file_exists(const std::string& path) {
    regs r;
    if (name_call(0x43, 0x00, path, r)) return false;
    return !(r.cx & dos::attr_directory);
}

bool any_file_matches(const std::string& pattern) {
    use_own_dta();
    regs r;
    r.cx = 0;
    return name_call(0x4E, 0, pattern, r) == 0;
}

far_ptr use_own_dta() {
    far_ptr dta = scratch(0x700);
    regs r;
    r.ah = 0x1A;
    r.ds = dta.seg;
    r.dx = dta.off;
    crt::intdos(&r, &r);
    return dta;
}

bool out(const std::string& raw) {
    // On the screen a line that ends in LF alone (a text file made on the host)
    // starts at the left all the same; a file or device gets the bytes as they are.
    std::string text;
    regs info;
    info.ax = 0x4400;
    info.bx = 1;
    crt::intdos(&info, &info);
    if (!info.carry() && (info.dx & 0x82) == 0x82) {
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\n' && (i == 0 || raw[i - 1] != '\r') && !(i == 0 && last_was_cr)) text += '\r';
            text += raw[i];
        }
        if (!raw.empty()) last_was_cr = raw.back() == '\r';
    } else {
        text = raw;
    }
    far_ptr buf = scratch(output_at);
    for (size_t at = 0; at < text.size();) {
        uint16_t n = uint16_t(std::min<size_t>(text.size() - at, output_size));
        crt::movedata_to(buf, text.data() + at, n);
        regs r;
        r.ah = 0x40;
        r.bx = 1;
        r.cx = n;
        r.ds = buf.seg;
        r.dx = buf.off;
        crt::intdos(&r, &r);
        if (r.carry() || r.ax < n) {
            ++short_write_count;
            return false;
        }
        at += n;
    }
    return true;
}

void close_handle(uint16_t handle) {
    regs r;
    r.ah = 0x3E;
    r.bx = handle;
    crt::intdos(&r, &r);
}

bool input_is_console() {
    regs r;
    r.ax = 0x4400;
    r.bx = 0;
    crt::intdos(&r, &r);
    return !r.carry() && (r.dx & 0x81) == 0x81;  // a device, and the console's input
}

namespace {
// One byte of a redirected standard input; false at its end (or a Ctrl-Z).
bool read_input_byte(char& c) {
    far_ptr b = scratch(input_at);
    regs r;
    r.ah = 0x3F;
    r.bx = 0;
    r.cx = 1;
    r.ds = b.seg;
    r.dx = b.off;
    crt::intdos(&r, &r);
    if (r.carry() || r.ax == 0) return false;
    c = char(crt::peekb(b.seg, b.off));
    return uint8_t(c) != ctrl_z;
}
}  // namespace

std::string read_console_line() {
    far_ptr s = scratch(0x400);
    crt::pokeb(s.seg, s.off, 128);
    regs r;
    r.ah = 0x0A;
    r.ds = s.seg;
    r.dx = s.off;
    crt::intdos(&r, &r);
    out("\n");
    uint8_t n = crt::peekb(s.seg, uint16_t(s.off + 1));
    std::string line(n, 0);
    crt::movedata_from(line.data(), s + 2, n);
    return line;
}

std::string read_input_line() {
    if (input_is_console()) return read_console_line();
    std::string line;
    char c;
    while (line.size() < 127 && read_input_byte(c) && c != '\n')
        if (c != '\r') line += c;
    out(line + "\r\n");
    return line;
}

void wait_for_console_key() {
    regs r;
    r.ah = 0x08;  // a key typed ahead counts; Ctrl-C checked
    crt::intdos(&r, &r);
    if (r.al == 0) {
        r.ah = 0x08;  // an extended key's second half
        crt::intdos(&r, &r);
    }
}

void wait_for_key() {
    char c;
    if (input_is_console()) wait_for_console_key();
    else read_input_byte(c);
}

}  // namespace pc::command
