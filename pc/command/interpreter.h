#pragma once
// What the pieces of the command interpreter share: the state of one run, the
// command line taken apart, and the DOS calls it makes through its own transfer
// area. Only pc/command and its tests include this; the PC sees command.h.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pc/command/command.h"
#include "pc/machine/memory.h"
#include "pc/machine/regs.h"

namespace pc::command {

// Ctrl-C at the prompt gives up the line being typed or the batch file.
struct cancel_line {};

std::string upper(std::string s);
std::string trim(const std::string& s);  // without the blanks and tabs around it

// ---- DOS calls with names and buffers in this program's transfer area ----
far_ptr scratch(uint16_t offset = 0);
// `name` as DS:DX, then INT 21h with AH and AL: 0, or DOS's error code.
int name_call(uint8_t ah, uint8_t al, const std::string& name, regs& r);
bool file_exists(const std::string& path);  // a file, not a directory
// Find first/next fill the DTA: ours is in the transfer area.
far_ptr use_own_dta();
void out(const std::string& text);  // to standard output

// ---- the environment block of this run ----
std::vector<std::string> env_entries();
std::string get_env(const std::string& name);
// An empty value removes the name. Says "Out of environment space" when it does not fit.
bool set_env(const std::string& name, const std::string& value);

// ---- a command line taken apart ----
struct command_line {
    std::string name;  // the command or program as typed
    std::string word;  // the same in upper case: what is looked up
    std::string arg;   // what follows it, without the blanks around
    std::string tail;  // the argument as a program gets it: " ARGS", "/SWITCH" or empty
};
// Nothing for a line that is empty (or only "@").
std::optional<command_line> parse_line(const std::string& raw);

// ---- batch files ----
// %0 is the batch file itself, %1 on the words of the tail.
std::vector<std::string> batch_parameters(const std::string& path, const std::string& tail);

class interpreter : public dos::program {
public:
    explicit interpreter(const shell_hooks* hooks) : hooks_(hooks) {}
    int main(int argc, char** argv) override;

    // A built-in command. `glued` ones take an argument written straight after
    // the name ("CD\", "ECHO.").
    using handler = void (interpreter::*)(const std::string& arg);
    struct builtin {
        const char* name;
        bool glued;
        handler run;
    };
    static const builtin* find_builtin(const std::string& word);

private:
    // The command loop (interpreter.cpp, command_line.cpp, programs.cpp).
    // Runs a command line, or a batch file's, until Ctrl-C or an abort gives it up.
    void guarded(const std::function<void()>& command);
    std::string prompt() const;
    std::string read_line();
    void execute(const std::string& line);
    bool run_program(const std::string& name, const std::string& tail);

    // Batch files (batch.cpp). One runs at a time: a batch file that names another
    // hands over to it, as on DOS (the rest of the first is dropped), so one that
    // names itself loops, and only Ctrl-C ends it.
    void run_batch(const std::string& path, const std::vector<std::string>& params);
    // "Terminate batch job (Y/N)?": true for Y.
    bool terminate_batch();

    // The built-in commands (builtins.cpp, file_commands.cpp, dir.cpp, copy.cpp,
    // environment.cpp).
    void cd(const std::string& arg);
    void dir(const std::string& arg);
    void type(const std::string& arg);
    void del(const std::string& arg);
    void copy(const std::string& arg);
    void cls(const std::string& arg);
    void echo(const std::string& arg);
    void path(const std::string& arg);
    void set(const std::string& arg);
    void rem(const std::string& arg);
    void ver(const std::string& arg);
    void exit_shell(const std::string& arg);

    const shell_hooks* hooks_;
    bool primary_ = false;         // /P: runs AUTOEXEC.BAT, and EXIT ends the PC
    bool echo_on_ = true;          // batch lines are shown before they run
    bool in_batch_ = false;        // a batch file runs; false gives up the rest of it
    struct batch_file {
        std::string path;
        std::vector<std::string> params;
    };
    std::optional<batch_file> next_batch_;  // the batch file handed over to
    bool child_broke_ = false;     // the program just run was ended by Ctrl-C
    bool exit_requested_ = false;  // EXIT ends the command loop
};

}  // namespace pc::command
