// The table of built-in commands, and the ones that only talk to the console or
// the interpreter itself: CLS, ECHO, REM, VER, EXIT.
#include <string>

#include "pc/command/interpreter.h"
#include "pc/crt/crt.h"
#include "pc/machine/machine.h"

namespace pc::command {

const interpreter::builtin* interpreter::find_builtin(const std::string& word) {
    static const builtin table[] = {
        {"CD", true, &interpreter::cd},         {"CHDIR", true, &interpreter::cd},
        {"MD", true, &interpreter::md},         {"MKDIR", true, &interpreter::md},
        {"RD", true, &interpreter::rd},         {"RMDIR", true, &interpreter::rd},
        {"DIR", true, &interpreter::dir},       {"TYPE", false, &interpreter::type},
        {"DEL", false, &interpreter::del},      {"ERASE", false, &interpreter::del},
        {"REN", false, &interpreter::ren},      {"RENAME", false, &interpreter::ren},
        {"COPY", false, &interpreter::copy},    {"MORE", false, &interpreter::more},
        {"CLS", false, &interpreter::cls},      {"ECHO", true, &interpreter::echo},
        {"PATH", false, &interpreter::path},    {"SET", false, &interpreter::set},
        {"PROMPT", false, &interpreter::prompt_command},
        {"DATE", false, &interpreter::date},    {"TIME", false, &interpreter::time},
        {"REM", false, &interpreter::rem},      {"VER", false, &interpreter::ver},
        {"EXIT", false, &interpreter::exit_shell},
        {"IF", false, &interpreter::if_command}, {"GOTO", false, &interpreter::goto_command},
        {"CALL", false, &interpreter::call},    {"SHIFT", false, &interpreter::shift},
        {"PAUSE", false, &interpreter::pause},
    };
    for (const builtin& b : table)
        if (word == b.name) return &b;
    return nullptr;
}

void interpreter::cls(const std::string&) {
    regs r;
    r.ax = 0x0600;
    r.bh = 0x07;
    r.cx = 0;
    r.dx = 0x184F;
    crt::int86(0x10, &r, &r);
    r.ah = 0x02;
    r.bh = 0;
    r.dx = 0;
    crt::int86(0x10, &r, &r);
}

void interpreter::echo(const std::string& arg) {
    if (arg.empty()) {
        out(std::string("ECHO is ") + (echo_on_ ? "on" : "off") + "\r\n");
        return;
    }
    if (arg[0] == '.') {
        out(arg.substr(1) + "\r\n");
        return;
    }
    std::string u = upper(trim(arg));
    if (u == "ON") echo_on_ = true;
    else if (u == "OFF") echo_on_ = false;
    else out(arg + "\r\n");
}

void interpreter::rem(const std::string&) {}

void interpreter::ver(const std::string&) { out(std::string("\r\n") + version_text + "\r\n"); }

// The primary shell's EXIT ends the PC; another copy's ends its command loop,
// and the batch file it is in.
void interpreter::exit_shell(const std::string&) {
    if (!primary_ || batches_.empty()) exit_requested_ = true;
    if (primary_) crt::machine().stop(0);
}

}  // namespace pc::command
