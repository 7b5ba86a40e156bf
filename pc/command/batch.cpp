// Batch files: read whole, each line shown (unless ECHO is off or it starts with
// "@"), its %n parameters put in, and run as if typed.
#include <string>
#include <vector>

#include "pc/command/interpreter.h"
#include "pc/crt/crt.h"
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

namespace {

// Read whole: a batch file may start a program that writes to the disk.
bool read_batch(const std::string& path, std::vector<std::string>& lines) {
    crt::FILE* f = crt::fopen(path.c_str(), "r");
    if (!f) return false;
    lines.clear();
    char buf[256];
    while (crt::fgets(buf, sizeof buf, f)) {
        std::string l = buf;
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
        lines.push_back(l);
    }
    crt::fclose(f);
    return true;
}

// Between two lines, as COMMAND does: a Ctrl-C typed meanwhile is taken now, so a
// batch file that loops without a word on the screen can still be stopped.
void check_break_between_lines() {
    regs r;
    r.ah = 0x0B;
    crt::intdos(&r, &r);
}

}  // namespace

bool interpreter::terminate_batch() {
    out("Terminate batch job (Y/N)? ");
    for (;;) {
        regs r;
        r.ah = 0x07;  // a key without Ctrl-C checking: this question is the answer to one
        crt::intdos(&r, &r);
        char c = char(r.al);
        if (c == 'y' || c == 'Y' || c == 'n' || c == 'N') {
            out(std::string(1, c) + "\r\n");
            return c == 'y' || c == 'Y';
        }
    }
}

void interpreter::run_batch(const std::string& path, const std::vector<std::string>& params) {
    if (in_batch_) {
        // Handed over: the batch file running now ends after this line.
        next_batch_ = batch_file{path, params};
        return;
    }
    batch_file current{path, params};
    in_batch_ = true;
    next_batch_.reset();
    std::vector<std::string> lines;
    while (in_batch_ && !exit_requested_) {
        if (!read_batch(current.path, lines)) {
            out("Batch file missing\r\n");
            break;
        }
        for (const std::string& raw : lines) {
            if (exit_requested_ || !in_batch_ || next_batch_) break;
            child_broke_ = false;
            try {
                check_break_between_lines();
                std::string l = expand_parameters(raw, current.params);
                std::string shown = trim(l);
                if (echo_on_ && !shown.empty() && shown[0] != '@') out(prompt() + shown + "\r\n");
                execute(l);
            } catch (const cancel_line&) {
                child_broke_ = true;
            }
            if (child_broke_ && terminate_batch()) in_batch_ = false;
        }
        if (!next_batch_) break;
        current = std::move(*next_batch_);
        next_batch_.reset();
    }
    in_batch_ = false;
    next_batch_.reset();
    echo_on_ = true;
}

}  // namespace pc::command
