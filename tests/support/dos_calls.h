#pragma once
// INT 21h calls as a test program makes them, and scenarios that run commands at
// the prompt. The calls put names and data in the running program's transfer area,
// above the part the C runtime uses for its own names.
#include <sys/stat.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "pc/crt/crt.h"
#include "pc/dos/dos.h"

namespace pc::testing {

// "wait-prompt", then each line typed at the prompt, waiting for the prompt again.
inline std::string at_prompt(const std::vector<std::string>& lines) {
    std::string s = "wait-prompt\n";
    for (const std::string& l : lines) s += "type \"" + l + "\\r\"\nwait-prompt\n";
    return s;
}

// Directories on the host side of the drive, made before boot (C:\GRIDWARD too:
// the boot keeps what is there).
inline void make_dirs(const std::string& drive_root, std::initializer_list<std::string> dirs) {
    for (const std::string& d : dirs) ::mkdir((drive_root + "/" + d).c_str(), 0755);
}

namespace dos_call {

constexpr uint16_t name_at = dos::transfer_offset + 0x400;
constexpr uint16_t second_name_at = name_at + 0x80;
constexpr uint16_t data_at = name_at + 0x100;
constexpr uint16_t data_size = 0x300;

inline far_ptr area(uint16_t off) { return far_ptr{crt::psp(), off}; }

inline regs call(regs r) {
    crt::intdos(&r, &r);
    return r;
}

// The DOS error code, or 0 when carry is clear.
inline int error_of(const regs& r) { return r.carry() ? r.ax : 0; }

// A call with DS:DX at a name.
inline regs with_name(uint8_t ah, uint8_t al, const std::string& name, uint16_t cx = 0) {
    far_ptr n = area(name_at);
    crt::movedata_to(n, name.c_str(), uint16_t(name.size() + 1));
    regs r;
    r.ah = ah;
    r.al = al;
    r.cx = cx;
    r.ds = n.seg;
    r.dx = n.off;
    return call(r);
}

inline int open(const std::string& name, uint8_t mode, uint16_t& handle) {
    regs r = with_name(0x3D, mode, name);
    if (!r.carry()) handle = r.ax;
    return error_of(r);
}

inline int create(const std::string& name, uint16_t& handle, uint16_t attributes = 0) {
    regs r = with_name(0x3C, 0, name, attributes);
    if (!r.carry()) handle = r.ax;
    return error_of(r);
}

// INT 21h 56h: renames `from` to `to`; the DOS error, 0 when it worked.
inline int rename(const std::string& from, const std::string& to) {
    far_ptr first = area(name_at), second = area(second_name_at);
    crt::movedata_to(first, from.c_str(), uint16_t(from.size() + 1));
    crt::movedata_to(second, to.c_str(), uint16_t(to.size() + 1));
    regs r;
    r.ah = 0x56;
    r.ds = first.seg;
    r.dx = first.off;
    r.es = second.seg;
    r.di = second.off;
    return error_of(call(r));
}

inline int close(uint16_t handle) {
    regs r;
    r.ah = 0x3E;
    r.bx = handle;
    return error_of(call(r));
}

inline int write(uint16_t handle, const std::string& data, uint16_t* done = nullptr) {
    far_ptr d = area(data_at);
    crt::movedata_to(d, data.data(), uint16_t(data.size()));
    regs r;
    r.ah = 0x40;
    r.bx = handle;
    r.cx = uint16_t(data.size());
    r.ds = d.seg;
    r.dx = d.off;
    r = call(r);
    if (done && !r.carry()) *done = r.ax;
    return error_of(r);
}

inline int read(uint16_t handle, uint16_t count, std::string& out) {
    far_ptr d = area(data_at);
    regs r;
    r.ah = 0x3F;
    r.bx = handle;
    r.cx = count;
    r.ds = d.seg;
    r.dx = d.off;
    r = call(r);
    out.clear();
    if (!r.carry()) {
        out.resize(r.ax);
        crt::movedata_from(out.data(), d, r.ax);
    }
    return error_of(r);
}

// LSEEK: the new position, or -error.
inline long seek(uint16_t handle, uint8_t whence, int32_t offset) {
    regs r;
    r.ah = 0x42;
    r.al = whence;
    r.bx = handle;
    r.cx = uint16_t(uint32_t(offset) >> 16);
    r.dx = uint16_t(uint32_t(offset));
    r = call(r);
    return r.carry() ? -long(r.ax) : long((uint32_t(r.dx) << 16) | r.ax);
}

// EXEC (4B00h) with the parent's environment; the DOS error, 0 when the child ran.
inline int exec(const std::string& path, const std::string& tail) {
    far_ptr block = area(data_at), t = area(data_at + 0x20);
    crt::pokeb(t.seg, t.off, uint8_t(tail.size()));
    crt::movedata_to(t + 1, tail.data(), uint16_t(tail.size()));
    crt::pokeb(t.seg, uint16_t(t.off + 1 + tail.size()), '\r');
    crt::poke(block.seg, block.off, 0);
    crt::poke(block.seg, uint16_t(block.off + 2), t.off);
    crt::poke(block.seg, uint16_t(block.off + 4), t.seg);
    far_ptr n = area(name_at);
    crt::movedata_to(n, path.c_str(), uint16_t(path.size() + 1));
    regs r;
    r.ax = 0x4B00;
    r.ds = n.seg;
    r.dx = n.off;
    r.es = block.seg;
    r.bx = block.off;
    return error_of(call(r));
}

// AH how the last child ended, AL its status (INT 21h 4Dh).
inline uint16_t child_exit_code() {
    regs r;
    r.ah = 0x4D;
    return call(r).ax;
}

// The InDOS flag's address (INT 21h 34h).
inline far_ptr in_dos_address() {
    regs r;
    r.ah = 0x34;
    r = call(r);
    return far_ptr{r.es, r.bx};
}

}  // namespace dos_call
}  // namespace pc::testing
