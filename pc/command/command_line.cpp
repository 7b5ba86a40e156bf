// A command line taken apart: cut at its pipes, the redirections of each part
// taken out, and a command into its name and argument.
#include "pc/command/interpreter.h"

namespace pc::command {

std::optional<command_line> parse_line(const std::string& raw) {
    std::string line = trim(raw);
    if (!line.empty() && line[0] == '@') line = trim(line.substr(1));
    if (line.empty()) return std::nullopt;
    command_line c;
    size_t cut = line.find_first_of(" \t/\\.=;");
    c.word = upper(line.substr(0, cut));
    if (cut != std::string::npos) {
        const interpreter::builtin* b = interpreter::find_builtin(c.word);
        if (line[cut] == ' ' || line[cut] == '\t') c.arg = trim(line.substr(cut + 1));
        // "PATH=C:\DOS", "PATH;" and "PROMPT=$P$G" as DOS takes them.
        else if (b && (b->glued || line[cut] == '=' || line[cut] == ';')) c.arg = line.substr(cut);
        else {
            // A name with a path runs to the first blank, or to a switch written
            // straight after it ("\DOS\SORT/R").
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

namespace {

bool is_rem(const std::string& line) {
    std::string l = trim(line);
    if (!l.empty() && l[0] == '@') l = trim(l.substr(1));
    std::string w = upper(l.substr(0, 4));
    return w == "REM" || (w.size() == 4 && w.compare(0, 3, "REM") == 0 && (w[3] == ' ' || w[3] == '\t'));
}

}  // namespace

bool split_pipeline(const std::string& line, std::vector<pipeline_stage>& stages) {
    stages.clear();
    if (is_rem(line)) {
        stages.push_back({line});
        return true;
    }
    pipeline_stage stage;
    for (size_t i = 0; i < line.size();) {
        char c = line[i];
        if (c == '|') {
            if (trim(stage.command).empty()) return false;
            stages.push_back(stage);
            stage = {};
            ++i;
            continue;
        }
        if (c != '<' && c != '>') {
            stage.command += c;
            ++i;
            continue;
        }
        // The file name runs from the first character that is not a blank to the
        // next blank, redirection or pipe.
        bool append = c == '>' && i + 1 < line.size() && line[i + 1] == '>';
        i += append ? 2 : 1;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t end = line.find_first_of(" \t<>|", i);
        if (end == std::string::npos) end = line.size();
        std::string name = line.substr(i, end - i);
        if (name.empty()) return false;
        if (c == '<') stage.input = name;
        else {
            stage.output = name;
            stage.append = append;
        }
        i = end;
    }
    // A line of only a redirection creates its file, as on DOS; a pipe needs a
    // command on both sides.
    if (trim(stage.command).empty() && !stages.empty()) return false;
    stages.push_back(stage);
    return true;
}

}  // namespace pc::command
