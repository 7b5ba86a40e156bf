// The help file from any bytes, after its version line: indexed, and a few of
// its chapters laid out and shown, each left at once with Esc. Nothing may
// crash, overflow or hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/kit_pc.h"
#include "pc/crt/stdio.h"
#include "pc/kit/kit_help.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    fuzz::run_on_pc("GWHELP 1\n" + text, [] {
        crt::FILE* f = crt::fopen("C:\\INPUT", "r");
        if (!f) return;
        if (kit_help_start(f, 2000, nullptr) == KIT_HELP_OK) {
            for (int chapter : {1, 2, 7, 43, 0x7FFF}) {
                pc::regs r;
                r.ah = 0x05;  // Esc into the keyboard buffer: help is left at once
                r.cx = 0x011B;
                crt::int86(0x16, &r, &r);
                kit_help_show(chapter, 0);
            }
        }
        crt::fclose(f);
    });
    return 0;
}
