// The command loop: the switches, AUTOEXEC.BAT and the lines after it, the line
// typed at the prompt, one command run, and how Ctrl-C and an abort give a
// command up.
#include <string>

#include "pc/command/interpreter.h"
#include "pc/crt/crt.h"
#include "pc/dos/dos.h"
#include "pc/machine/machine.h"

namespace pc::command {

std::string interpreter::read_line() {
    if (hooks_ && hooks_->on_prompt) hooks_->on_prompt();
    return read_console_line();
}

void interpreter::run_command(const std::string& raw) {
    // A label is only a place GOTO goes to.
    if (trim(raw).starts_with(":")) return;
    std::optional<command_line> c = parse_line(raw);
    if (!c) return;
    if (c->word.size() == 2 && c->word[1] == ':') {
        if (c->word[0] != 'C') out("Invalid drive specification\r\n");
        return;
    }
    if (const builtin* b = find_builtin(c->word)) (this->*b->run)(c->arg);
    else if (!run_program(c->name, c->tail)) out("Bad command or file name\r\n");
}

void interpreter::guarded(const std::function<void()>& command) {
    try {
        command();
    } catch (const cancel_line&) {
        end_all_batch_files();
    } catch (const dos::program_exit& e) {
        // "Abort" on a critical error in one of our own commands: the primary
        // shell has no parent to end into, so only the command ends.
        if (!primary_ || e.how != dos::termination::critical_error) throw;
        end_all_batch_files();
    }
    calling_ = false;
}

void interpreter::end_all_batch_files() {
    if (batches_.empty()) return;
    batches_.clear();
    echo_on_ = true;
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
        throw dos::program_exit{0, dos::termination::ctrl_c, 0};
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
                    out("\r\n" + prompt() + line + "\r\n");
                    execute(line);
                });
            }
    }
    while (!exit_requested_) {
        guarded([&] {
            // ECHO OFF typed at the prompt hides the prompt itself, as on DOS.
            if (echo_on_) out("\r\n" + prompt());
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
