// The interpreter reaches DOS as any program does: names and buffers go through
// its own transfer area.
#include <algorithm>

#include "pc/command/interpreter.h"
#include "pc/crt/crt.h"
#include "pc/crt/stdio.h"
#include "pc/dos/dos.h"

namespace pc::command {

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

far_ptr use_own_dta() {
    far_ptr dta = scratch(0x700);
    regs r;
    r.ah = 0x1A;
    r.ds = dta.seg;
    r.dx = dta.off;
    crt::intdos(&r, &r);
    return dta;
}

void out(const std::string& text) { crt::fputs(text.c_str(), crt_stdout); }

}  // namespace pc::command
