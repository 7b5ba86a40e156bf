#pragma once
// Pieces the kernel's source files share.
#include <string>
#include <vector>

#include "pc/dos/dos.h"
#include "pc/dos/psp.h"

namespace pc::dos {

// DOS's data segment ends where its code starts: past the two flags (dos.h) lie
// the line a read of CON edits and the device header INT 24h is handed.
constexpr uint16_t con_line_offset = 0x0010;       // 2 + 128 bytes
constexpr uint16_t device_header_offset = 0x00A0;  // 18 bytes
static_assert(con_line_offset + 130 <= device_header_offset);
static_assert(device_header_offset + 18 <= (dos_code_segment - dos_data_segment) * 16);

// The 8259's interrupt mask register: DOS notes it at a program's start and puts
// back the bits of the hooks the program leaves standing.
constexpr uint16_t pic_mask_port = 0x21;

// InDOS is raised for the length of a DOS call.
struct in_dos_scope {
    explicit in_dos_scope(kernel& k);
    ~in_dos_scope();
    in_dos_scope(const in_dos_scope&) = delete;
    kernel& k_;
};

struct kernel::open_file {
    // A serial device (COMn, AUX) goes through INT 14h, a printer through INT 17h.
    enum class kind { file, con, prn, com, nul } type = kind::file;
    drive::file disk_file;  // for a file
    uint8_t mode = 2;       // 0 read, 1 write, 2 (or 3) both
    int refs = 0;
    int unit = 0;            // LPTn - 1 for a printer, COMn - 1 for a serial device
    std::string device;      // the serial device's name, for its critical errors
};

struct kernel::find_state {
    std::vector<dir_entry> entries;
    size_t next = 0;
    uint8_t attributes = 0;
    uint16_t owner = 0;  // the PSP that started it; its searches end with it
};

// A character device's name (CON, NUL, PRN, AUX, COMn, LPTn) as the last part of
// a canonical path: DOS's devices answer to it in any directory, with any
// extension, so no file or directory can be made by it.
bool names_a_device(const std::string& canonical);

// A call that failed returns its error in AX with carry set.
inline void set_error(regs& r, int err) {
    if (err) {
        r.ax = uint16_t(err);
        r.set_carry(true);
    }
}

inline uint32_t lin(uint16_t seg, uint16_t off) { return far_ptr{seg, off}.linear(); }

}  // namespace pc::dos
