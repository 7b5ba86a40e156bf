// Batch files: read whole, each line shown (unless ECHO is off or it starts with
// "@"), its %n parameters put in, and run as if typed.
#include <string>
#include <vector>

#include "pc/command/interpreter.h"
#include "pc/crt/stdio.h"

namespace pc::command {

namespace {

// %0 to %9 become the parameters (nothing past the last one), %% a single %.
std::string expand_parameters(const std::string& raw, const std::vector<std::string>& params) {
    std::string l;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '%' && i + 1 < raw.size() && raw[i + 1] >= '0' && raw[i + 1] <= '9') {
            size_t n = size_t(raw[i + 1] - '0');
            if (n < params.size()) l += params[n];
            ++i;
        } else if (raw[i] == '%' && i + 1 < raw.size() && raw[i + 1] == '%') {
            l += '%';
            ++i;
        } else {
            l += raw[i];
        }
    }
    return l;
}

}  // namespace

std::vector<std::string> batch_parameters(const std::string& path, const std::string& tail) {
    std::vector<std::string> params{path};
    std::string word;
    for (char ch : tail + " ") {
        if (ch == ' ' || ch == '\t') {
            if (!word.empty()) params.push_back(word);
            word.clear();
        } else {
            word += ch;
        }
    }
    return params;
}

void interpreter::run_batch(const std::string& path, const std::vector<std::string>& params) {
    crt::FILE* f = crt::fopen(path.c_str(), "r");
    if (!f) {
        out("Batch file missing\r\n");
        return;
    }
    // Read it whole: a batch file may start a program that writes to the disk.
    std::vector<std::string> lines;
    char buf[256];
    while (crt::fgets(buf, sizeof buf, f)) {
        std::string l = buf;
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
        lines.push_back(l);
    }
    crt::fclose(f);
    ++batch_depth_;
    for (const std::string& raw : lines) {
        if (exit_requested_ || batch_depth_ == 0) break;
        std::string l = expand_parameters(raw, params);
        std::string shown = trim(l);
        if (echo_on_ && !shown.empty() && shown[0] != '@') out(prompt() + shown + "\r\n");
        execute(l);
    }
    if (batch_depth_ > 0) --batch_depth_;
    if (batch_depth_ == 0) echo_on_ = true;
}

}  // namespace pc::command
