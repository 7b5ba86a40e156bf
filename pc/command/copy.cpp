// COPY: one file to another or into a directory, a device such as CON read up to
// its Ctrl-Z, and never a file onto itself.
#include <algorithm>
#include <string>

#include "pc/command/interpreter.h"
#include "pc/crt/crt.h"
#include "pc/crt/stdio.h"
#include "pc/dos/dos.h"

namespace pc::command {

namespace {

// The full name DOS gives a path; empty for a bad name.
std::string true_name(const std::string& path) {
    far_ptr name = scratch(), full = scratch(0x80);
    crt::movedata_to(name, path.c_str(), uint16_t(std::min<size_t>(path.size() + 1, 128)));
    crt::pokeb(name.seg, uint16_t(name.off + 127), 0);
    regs r;
    r.ah = 0x60;
    r.ds = name.seg;
    r.si = name.off;
    r.es = full.seg;
    r.di = full.off;
    crt::intdos(&r, &r);
    if (r.carry()) return {};
    char buf[129] = {};
    crt::movedata_from(buf, full, 128);
    return buf;
}

// Lets a stream go without writing what it buffers (the write that failed).
void drop(crt::FILE* f) {
    if (!f || f->handle < 0) return;
    regs r;
    r.ah = 0x3E;
    r.bx = uint16_t(f->handle);
    crt::intdos(&r, &r);
    *f = crt::FILE{};
}

}  // namespace

void interpreter::copy(const std::string& arg) {
    std::string a = trim(arg);
    size_t cut = a.find_first_of(" \t");
    if (a.empty() || cut == std::string::npos) {
        out(a.empty() ? "Required parameter missing\r\n" : "File cannot be copied onto itself\r\n");
        return;
    }
    std::string from = a.substr(0, cut), to = trim(a.substr(cut + 1));
    regs r;
    if (name_call(0x43, 0, to, r) == 0 && (r.cx & dos::attr_directory)) {
        std::string base = from.substr(from.find_last_of("\\:") == std::string::npos ? 0 : from.find_last_of("\\:") + 1);
        to += (to.back() == '\\' ? "" : "\\") + base;
    }
    crt::FILE* in = crt::fopen(from.c_str(), "rb");
    if (!in) {
        out("File not found - " + upper(from) + "\r\n");
        return;
    }
    // Opening the target would empty the source before it is read.
    std::string from_name = true_name(from);
    if (!from_name.empty() && from_name == true_name(to)) {
        crt::fclose(in);
        out("File cannot be copied onto itself\r\n");
        return;
    }
    crt::FILE* o = crt::fopen(to.c_str(), "wb");
    if (!o) {
        crt::fclose(in);
        out("File creation error\r\n");
        return;
    }
    // A device such as CON is read as text: Ctrl-Z is its end of file.
    regs info;
    info.ax = 0x4400;
    info.bx = uint16_t(in->handle);
    crt::intdos(&info, &info);
    bool device = !info.carry() && (info.dx & 0x80);
    bool ok = false;
    try {
        int ch;
        while ((ch = crt::fgetc(in)) >= 0 && !(device && ch == 0x1A)) crt::fputc(ch, o);
        crt::fclose(in);
        ok = crt::fclose(o) == 0;
    } catch (const dos::program_exit&) {
        // Aborted on a critical error: let both go without writing again.
        drop(in);
        drop(o);
        throw;
    }
    out(ok ? "        1 file(s) copied\r\n" : "Write error\r\n");
}

}  // namespace pc::command
