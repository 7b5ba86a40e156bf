#pragma once
// A resident watcher for the tests of names typed for files: it sees every name a
// program hands DOS to open or create, and every byte a program writes to the
// console, so a test shows that a device's name never reached DOS and nothing
// went to the UPS, the printer or the screen through it. Started from the prompt
// before the program under test (`start`).
#include <string>
#include <vector>

#include "common/file_names.h"
#include "pc/crt/crt.h"
#include "pc/dos/dos.h"
#include "pc/machine/machine.h"
#include "tests/support/test_pc.h"

namespace pc::testing {

// DOS's devices as a user may type them for a file name: each one, in either
// case, and with an extension.
inline const std::vector<std::string> typed_device_names = {
    "CON", "aux", "PRN", "nul", "COM1", "com2", "Com3", "COM4", "LPT1", "lpt2", "LPT3", "CLOCK$", "con.txt", "Aux.Pcx",
};

// The keys that empty a text field of up to 9 characters from wherever its cursor is.
constexpr char empty_field[] = "key End Backspace Backspace Backspace Backspace Backspace Backspace Backspace Backspace "
                               "Backspace\n";

struct device_watch {
    std::vector<std::string> names;  // opened or created, as the programs gave them
    std::string console;             // written by programs other than the command interpreter, bells left out
    std::vector<std::string> sent;   // trace lines of bytes sent on a serial line or to a printer

    static constexpr char start[] = "wait-prompt\ntype \"dwatch\\r\"\n";

    void install(test_pc& t) {
        t.add_program("DWATCH", [this](int, char**) -> int {
            uint16_t interpreter = crt::peek(crt::psp(), 0x16);  // the parent, from the PSP
            far_ptr old_21 = crt::getvect(0x21), old_29 = crt::getvect(0x29);
            crt::setvect(0x21, crt::interrupt_handler([this, old_21](regs& r) {
                // Create, open, create new: DS:DX; extended open: DS:SI.
                if (r.ah == 0x3C || r.ah == 0x3D || r.ah == 0x5B) names.push_back(name_at(r.ds, r.dx));
                if (r.ax == 0x6C00) names.push_back(name_at(r.ds, r.si));
                crt::chain_intr(old_21, r);
            }));
            crt::setvect(0x29, crt::interrupt_handler([this, old_29, interpreter](regs& r) {
                uint16_t caller = crt::kernel().current_psp();
                if (caller != interpreter && r.al != 0x07) console += char(r.al);
                crt::chain_intr(old_29, r);
            }));
            crt::keep(0, 0x40);
        });
    }

    // Every byte the PC sends on a COM port or to a printer, from the machine's trace
    // (which has one listener: not with a test's own).
    void watch_lines(machine& m) {
        m.log.listener = [this](const std::string& line) {
            for (const char* source : {" COM1> ", " COM2> ", " COM3> ", " COM4> ", " LPT1 ", " LPT2 ", " LPT3 "})
                if (line.find(source) != std::string::npos) sent.push_back(line);
        };
    }

    // The names that DOS took for a device.
    std::vector<std::string> devices() const {
        std::vector<std::string> found;
        for (const std::string& n : names)
            if (dos_device_name(n.c_str())) found.push_back(n);
        return found;
    }

private:
    static std::string name_at(uint16_t seg, uint16_t off) {
        std::string s;
        for (uint16_t i = 0; i < 128; ++i) {
            char c = char(crt::peekb(seg, uint16_t(off + i)));
            if (!c) break;
            s += c;
        }
        return s;
    }
};

}  // namespace pc::testing
