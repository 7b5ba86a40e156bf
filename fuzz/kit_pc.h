#pragma once
// A headless PC in virtual time for one fuzz input: the input is written to a
// file of drive C:, and `body` runs as a DOS program after AUTOEXEC.BAT, in
// colour text mode with the kit's display open. The PC stops when it is done.
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "pc/boot/computer.h"
#include "pc/crt/crt.h"
#include "pc/kit/kit_display.h"

namespace fuzz {

class body_program : public pc::dos::program {
public:
    explicit body_program(std::function<void()> body) : body_(std::move(body)) {}
    int main(int, char**) override {
        pc::regs r;
        r.ax = 0x0003;  // colour text
        crt::int86(0x10, &r, &r);
        kit_open_display(KIT_DRIVER_COLOR_TEXT);
        body_();
        crt::machine().stop(0);
    }

private:
    std::function<void()> body_;
};

inline int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

// Boots a PC whose C:\INPUT holds `contents` and runs `body`; aborts when the PC
// stops with anything but its orderly 0.
inline void run_on_pc(const std::string& contents, std::function<void()> body) {
    char tmpl[] = "/tmp/gw_fuzz_kit_XXXXXX";
    std::string root = ::mkdtemp(tmpl);
    {
        pc::pc_config cfg;
        cfg.drive_dir = root;
        cfg.time = pc::time_mode::virtual_time;
        cfg.run_lines = {"BODY"};
        pc::computer pc(cfg);
        pc.programs.add({"BODY", "BODY.EXE", 0x100, [body] { return std::make_unique<body_program>(body); }});
        std::string error;
        if (!pc.prepare_drive(error)) std::abort();
        if (std::FILE* f = std::fopen((root + "/INPUT").c_str(), "wb")) {
            std::fwrite(contents.data(), 1, contents.size(), f);
            std::fclose(f);
        }
        int status = pc.boot();
        if (status != 0) {
            std::fprintf(stderr, "the PC stopped with %d: %s\n", status, pc.diagnostic().c_str());
            std::abort();
        }
    }
    ::nftw(root.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace fuzz
