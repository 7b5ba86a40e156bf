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

// What VER and the prompt's $V say.
constexpr const char* version_text = "GridWard PC DOS Version 5.00";
// The end of a text file, as DOS's own commands take it.
constexpr uint8_t ctrl_z = 0x1A;

std::string upper(std::string s);
std::string trim(const std::string& s);  // without the blanks and tabs around it
// The words of an argument, split at blanks and tabs.
std::vector<std::string> words_of(const std::string& arg);

// ---- DOS calls with names and buffers in this program's transfer area ----
far_ptr scratch(uint16_t offset = 0);
// `name` as DS:DX, then INT 21h with AH and AL: 0, or DOS's error code.
int name_call(uint8_t ah, uint8_t al, const std::string& name, regs& r);
bool file_exists(const std::string& path);  // a file, not a directory
bool any_file_matches(const std::string& pattern);
// Find first/next fill the DTA: ours is in the transfer area.
far_ptr use_own_dta();
// To standard output, whatever it is now; false when not all of it was written
// (a full disk behind a redirection).
bool out(const std::string& text);
// How many writes to standard output have come out short, counted on: a command
// whose output filled the disk raised it.
unsigned short_writes();
void close_handle(uint16_t handle);
// Standard input as DOS has it: the console, or a file or device it was
// redirected to.
bool input_is_console();
// A line from standard input: typed and edited at the console, or read from the
// file up to its LF (shown, as it would have been typed). Empty at its end.
std::string read_input_line();
// A line typed at the console through DOS's buffered input (at most 127 characters).
std::string read_console_line();
// A key for PAUSE, Ctrl-C checked; from a redirected standard input a byte, or
// nothing at its end.
void wait_for_key();
// A key from the console whatever standard input is (MORE reads its text there).
void wait_for_console_key();

// The current directory with its drive: "C:\DOCS".
std::string current_directory();

// ---- the environment block of this run ----
std::vector<std::string> env_entries();
std::string get_env(const std::string& name);
// An empty value removes the name. Says "Out of environment space" when it does not fit.
bool set_env(const std::string& name, const std::string& value);

// ---- the clock, as DATE, TIME and the prompt show it ----
std::string date_text();  // "Thu 12-24-2026"
std::string time_text();  // "13:05:09.50"
// What PROMPT's text shows: $P the directory, $G >, $_ a new line, and the rest.
std::string expand_prompt(const std::string& spec);

// ---- a command line taken apart ----
struct command_line {
    std::string name;  // the command or program as typed
    std::string word;  // the same in upper case: what is looked up
    std::string arg;   // what follows it, without the blanks around
    std::string tail;  // the argument as a program gets it: " ARGS", "/SWITCH" or empty
};
// Nothing for a line that is empty (or only "@").
std::optional<command_line> parse_line(const std::string& raw);

// One command of a line cut at its pipes, with the files its standard input and
// output are redirected to (empty: the pipe's, or the shell's own).
struct pipeline_stage {
    std::string command;
    std::string input, output;
    bool append = false;  // ">>"
};
// The stages of a line; false for a pipe or a redirection without its command or
// file name ("Syntax error"). A REM line is never cut.
bool split_pipeline(const std::string& line, std::vector<pipeline_stage>& stages);

// ---- batch files ----
// %0 is the batch file itself, %1 on the words of the tail (blanks, tabs, commas,
// semicolons and equal signs part them, as on DOS).
std::vector<std::string> batch_parameters(const std::string& path, const std::string& tail);
// A batch line with %0-%9 from `params` (counted from `shift`), %% as %, and
// %NAME% as the environment's value.
std::string expand_batch_line(const std::string& raw, const std::vector<std::string>& params, size_t shift);
// The label a line of a batch file defines (":NAME"), as GOTO compares it: its
// first eight characters in upper case. Empty for a line that is no label.
std::string label_of(const std::string& line);

// The name REN gives `name` (8.3) by a template with ? and * in it, as DOS fills
// in each of the name's and the extension's places.
std::string rename_by_template(const std::string& name, const std::string& pattern);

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
    // The command loop (interpreter.cpp, command_line.cpp, pipeline.cpp, programs.cpp).
    // Runs a command line, or a batch file's, until Ctrl-C or an abort gives it up.
    void guarded(const std::function<void()>& command);
    // The prompt as PROMPT has it ($P$G: "C:\DOCS>").
    std::string prompt() const;
    std::string read_line();
    // A whole line: its pipes and redirections, then each command.
    void execute(const std::string& line);
    void run_pipeline(const std::vector<pipeline_stage>& stages);
    // One command without redirections: a drive change, a built-in or a program.
    void run_command(const std::string& line);
    bool run_program(const std::string& name, const std::string& tail);

    // Batch files (batch.cpp). Without CALL a batch file that names another hands
    // over to it, as on DOS (the rest of the first is dropped), so one that names
    // itself loops, and only Ctrl-C ends it; CALL comes back after the other.
    void run_batch(const std::string& path, const std::vector<std::string>& params);
    void end_batch_file();
    void end_all_batch_files();  // and ECHO on again
    // "Terminate batch job (Y/N)?": true for Y.
    bool terminate_batch();

    // The built-in commands (builtins.cpp, file_commands.cpp, directories.cpp,
    // rename.cpp, dir.cpp, copy.cpp, more.cpp, environment.cpp, clock.cpp,
    // prompt.cpp, batch.cpp, conditions.cpp).
    void cd(const std::string& arg);
    void md(const std::string& arg);
    void rd(const std::string& arg);
    void dir(const std::string& arg);
    void type(const std::string& arg);
    void del(const std::string& arg);
    void ren(const std::string& arg);
    void copy(const std::string& arg);
    void more(const std::string& arg);
    void cls(const std::string& arg);
    void echo(const std::string& arg);
    void path(const std::string& arg);
    void set(const std::string& arg);
    void prompt_command(const std::string& arg);
    void date(const std::string& arg);
    void time(const std::string& arg);
    void rem(const std::string& arg);
    void ver(const std::string& arg);
    void exit_shell(const std::string& arg);
    void if_command(const std::string& arg);
    void goto_command(const std::string& arg);
    void call(const std::string& arg);
    void shift(const std::string& arg);
    void pause(const std::string& arg);

    const shell_hooks* hooks_;
    bool primary_ = false;  // /P: runs AUTOEXEC.BAT, and EXIT ends the PC
    bool echo_on_ = true;   // batch lines are shown before they run
    // The batch files running, the innermost (the one CALLed last) at the back.
    struct batch_file {
        std::string path;
        std::vector<std::string> params;  // %0 on; SHIFT moves along them
        size_t shift = 0;
        std::vector<std::string> lines;
        bool loaded = false;  // read when its first line is due
        size_t next = 0;      // the line that runs next
        bool caller_echo = true;  // ECHO as the caller had it, for when this one ends
    };
    std::vector<batch_file> batches_;
    bool calling_ = false;         // CALL: a batch file started now comes back
    unsigned lines_run_ = 0;       // batch lines so far, to let the host in now and then
    bool child_broke_ = false;     // the program just run was ended by Ctrl-C
    bool exit_requested_ = false;  // EXIT ends the command loop
    int errorlevel_ = 0;           // the exit status of the last program, for IF ERRORLEVEL
};

}  // namespace pc::command
