// The command loop: the switches, AUTOEXEC.BAT and the lines after it, the prompt
// and the line typed at it, and how Ctrl-C and an abort give a command up.
#include <string>

#include "pc/command/interpreter.h"
#include "pc/crt/crt.h"
#include "pc/dos/dos.h"
#include "pc/machine/machine.h"

namespace pc::command {

std::string interpreter::prompt() const {
    regs r;
    char buf[80] = {};
    far_ptr s = scratch(0x200);
    r.ah = 0x47;
    r.dl = 0;
    r.ds = s.seg;
    r.si = s.off;
    crt::intdos(&r, &r);
    crt::movedata_from(buf, s, 64);
    return std::string("C:\\") + buf + ">";
}

std::string interpreter::read_line() {
    far_ptr s = scratch(0x400);
    crt::pokeb(s.seg, s.off, 128);
    if (hooks_ && hooks_->on_prompt) hooks_->on_prompt();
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

void interpreter::guarded(const std::function<void()>& command) {
    try {
        command();
    } catch (const cancel_line&) {
        in_batch_ = false;
    } catch (const dos::program_exit& e) {
        // "Abort" on a critical error in one of our own commands: the primary
        // shell has no parent to end into, so only the command ends.
        if (!primary_ || e.how != 2) throw;
        in_batch_ = false;
    }
}

int interpreter::main(int argc, char** argv) {
    bool run_once = false;
    std::string once;
    for (int i = 1; i < argc; ++i) {
        std::string a = upper(argv[i]);
        if (a == "/P") primary_ = true;
        else if (a == "/C") {
            run_once = true;
            for (int j = i + 1; j < argc; ++j) once += std::string(j > i + 1 ? " " : "") + argv[j];
            break;
        }
    }
    uint16_t own_psp = crt::psp();
    crt::setvect(0x23, crt::interrupt_handler([own_psp](regs&) {
        // At the prompt the line is given up; a program of ours that has no
        // handler of its own is ended, as DOS ends it.
        if (crt::kernel().current_psp() == own_psp) throw cancel_line{};
        throw dos::program_exit{0, 1, 0};
    }));
    if (run_once) {
        execute(once);
        return 0;
    }
    if (primary_) {
        guarded([&] {
            if (file_exists("C:\\AUTOEXEC.BAT")) run_batch("C:\\AUTOEXEC.BAT", {"C:\\AUTOEXEC.BAT"});
        });
        if (hooks_)
            for (const std::string& line : hooks_->after_autoexec) {
                guarded([&] {
                    out("\n" + prompt() + line + "\r\n");
                    execute(line);
                });
            }
    }
    while (!exit_requested_) {
        guarded([&] {
            out(std::string("\n") + prompt());
            execute(read_line());
        });
    }
    if (primary_) crt::machine().stop(0);
    return 0;
}

std::unique_ptr<dos::program> make_interpreter(const shell_hooks* hooks) {
    return std::make_unique<interpreter>(hooks);
}

}  // namespace pc::command
