// IF: a command run when the last program's exit status is at least a number,
// when a file is there, or when two strings are the same; NOT turns it round.
#include <string>

#include "pc/command/interpreter.h"

namespace pc::command {

namespace {

// The first word of `rest`, taken off it.
std::string take_word(std::string& rest) {
    size_t cut = rest.find_first_of(" \t");
    std::string word = rest.substr(0, cut);
    rest = cut == std::string::npos ? "" : trim(rest.substr(cut));
    return word;
}

bool small_number(const std::string& s, int& out) {
    if (s.empty() || s.size() > 5) return false;
    out = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

}  // namespace

void interpreter::if_command(const std::string& arg) {
    std::string rest = trim(arg);
    bool negate = false;
    std::string first = upper(rest.substr(0, rest.find_first_of(" \t")));
    if (first == "NOT") {
        negate = true;
        take_word(rest);
        first = upper(rest.substr(0, rest.find_first_of(" \t")));
    }
    bool holds = false;
    bool well_formed = true;
    if (first == "ERRORLEVEL") {
        take_word(rest);
        int level = 0;
        well_formed = small_number(take_word(rest), level);
        holds = errorlevel_ >= level;
    } else if (first == "EXIST") {
        take_word(rest);
        std::string name = take_word(rest);
        well_formed = !name.empty();
        holds = well_formed && any_file_matches(name);
    } else {
        size_t eq = rest.find("==");
        std::string left = eq == std::string::npos ? "" : trim(rest.substr(0, eq));
        rest = eq == std::string::npos ? "" : trim(rest.substr(eq + 2));
        std::string right = take_word(rest);
        well_formed = !left.empty() && !right.empty() && left.find_first_of(" \t") == std::string::npos;
        holds = left == right;
    }
    if (!well_formed || rest.empty()) {
        out("Syntax error\r\n");
        return;
    }
    if (holds != negate) run_command(rest);
}

}  // namespace pc::command
