#pragma once
// The command interpreter: the prompt, the built-in commands, batch files and
// the start of programs by name or path.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc/dos/program.h"

namespace pc::command {

struct shell_hooks {
    // Called each time the interpreter starts waiting for a command line.
    std::function<void()> on_prompt;
    // Command lines the primary shell runs after AUTOEXEC.BAT.
    std::vector<std::string> after_autoexec;
};

// The program "COMMAND": /P makes it the primary shell (AUTOEXEC.BAT, EXIT ends
// the PC); /C runs one command line and returns.
std::unique_ptr<dos::program> make_interpreter(const shell_hooks* hooks);

}  // namespace pc::command
