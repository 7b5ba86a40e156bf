// A command line taken apart into the command and its argument, and run: a drive
// change, a built-in command, or a program.
#include "pc/command/interpreter.h"

namespace pc::command {

std::optional<command_line> parse_line(const std::string& raw) {
    std::string line = trim(raw);
    if (!line.empty() && line[0] == '@') line = trim(line.substr(1));
    if (line.empty()) return std::nullopt;
    command_line c;
    size_t cut = line.find_first_of(" \t/\\.");
    c.word = upper(line.substr(0, cut));
    if (cut != std::string::npos) {
        const interpreter::builtin* b = interpreter::find_builtin(c.word);
        if (line[cut] == ' ' || line[cut] == '\t') c.arg = trim(line.substr(cut + 1));
        else if (b && b->glued) c.arg = line.substr(cut);
        else {
            // A name with a path runs to the first blank, or to a switch written
            // straight after it ("GWLOG/U").
            cut = line.find_first_of(" \t/", cut);
            c.word = upper(line.substr(0, cut));
            if (cut != std::string::npos) c.arg = line[cut] == '/' ? trim(line.substr(cut)) : trim(line.substr(cut + 1));
        }
    }
    c.name = line.substr(0, cut);
    bool switch_first = cut != std::string::npos && line[cut] == '/';
    c.tail = c.arg.empty() ? "" : switch_first ? c.arg : " " + c.arg;
    return c;
}

void interpreter::execute(const std::string& raw) {
    std::optional<command_line> c = parse_line(raw);
    if (!c) return;
    if (c->word.size() == 2 && c->word[1] == ':') {
        if (c->word[0] != 'C') out("Invalid drive specification\r\n");
        return;
    }
    if (const builtin* b = find_builtin(c->word)) (this->*b->run)(c->arg);
    else if (!run_program(c->name, c->tail)) out("Bad command or file name\r\n");
}

}  // namespace pc::command
