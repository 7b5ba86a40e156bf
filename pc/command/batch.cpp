// Batch files: read whole when their first line is due, each line shown (unless
// ECHO is off, it starts with "@" or it is a label), its parameters and
// variables put in, and run as if typed. CALL nests them; GOTO, SHIFT and PAUSE
// work on the innermost.
#include <string>
#include <vector>

#include "pc/command/interpreter.h"
#include "pc/crt/crt.h"
#include "pc/crt/stdio.h"

namespace pc::command {

namespace {

constexpr size_t longest_line = 127;  // what DOS reads of a batch line
// Batch files CALLed inside each other: each holds some of DOS's memory, so one
// that CALLs itself runs out of it rather than on for ever.
constexpr size_t deepest_call = 100;

bool parts_parameters(char ch) { return ch == ' ' || ch == '\t' || ch == ',' || ch == ';' || ch == '='; }

}  // namespace

std::string expand_batch_line(const std::string& raw, const std::vector<std::string>& params, size_t shift) {
    std::string l;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%' || i + 1 == raw.size()) {
            l += raw[i];
            continue;
        }
        char next = raw[i + 1];
        if (next >= '0' && next <= '9') {
            size_t n = shift + size_t(next - '0');
            if (n < params.size()) l += params[n];
            ++i;
        } else if (next == '%') {
            l += '%';
            ++i;
        } else if (size_t close = raw.find('%', i + 1); close != std::string::npos) {
            l += get_env(raw.substr(i + 1, close - i - 1));  // nothing when it is not set
            i = close;
        } else {
            l += '%';
        }
    }
    return l;
}

std::vector<std::string> batch_parameters(const std::string& path, const std::string& tail) {
    std::vector<std::string> params{path};
    std::string word;
    for (char ch : tail + " ") {
        if (parts_parameters(ch)) {
            if (!word.empty()) params.push_back(word);
            word.clear();
        } else {
            word += ch;
        }
    }
    return params;
}

std::string label_of(const std::string& line) {
    std::string l = trim(line);
    if (l.empty() || l[0] != ':') return {};
    size_t end = 1;
    while (end < l.size() && !parts_parameters(l[end]) && end < 9) ++end;
    return upper(l.substr(1, end - 1));
}

namespace {

// Read whole: a batch file may start a program that writes to the disk.
bool read_batch(const std::string& path, std::vector<std::string>& lines) {
    crt::FILE* f = crt::fopen(path.c_str(), "rb");
    if (!f) return false;
    lines.assign(1, "");
    int ch;
    while ((ch = crt::fgetc(f)) >= 0 && ch != 0x1A) {
        if (ch == '\n') lines.emplace_back();
        else if (ch != '\r' && lines.back().size() < longest_line) lines.back() += char(ch);
    }
    if (lines.back().empty()) lines.pop_back();
    crt::fclose(f);
    return true;
}

// Between two lines, as COMMAND does: a Ctrl-C typed meanwhile is taken now, so a
// batch file that loops without a word on the screen can still be stopped. Every
// so many lines the machine also takes what the host has for it (keys, the
// screen to show): a loop of GOTOs or of a file starting itself runs on the CPU
// alone, and would otherwise never see the key that ends it.
void between_lines(unsigned& lines) {
    constexpr unsigned lines_between_relaxes = 64;
    if (++lines % lines_between_relaxes == 0) crt::relax();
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

void interpreter::end_batch_file() {
    bool caller_echo = batches_.back().caller_echo;
    batches_.pop_back();
    // Back at the prompt ECHO is on again; back in a caller, as the caller had it.
    echo_on_ = batches_.empty() || caller_echo;
}

void interpreter::run_batch(const std::string& path, const std::vector<std::string>& params) {
    bool called = calling_;
    calling_ = false;
    batch_file file{path, params};
    file.caller_echo = echo_on_;
    if (!batches_.empty()) {
        // Inside a batch file: CALL puts this one on top, anything else hands the
        // running one over to it. The loop below takes it from there.
        if (!called) {
            file.caller_echo = batches_.back().caller_echo;
            batches_.back() = std::move(file);
        } else if (batches_.size() < deepest_call) {
            batches_.push_back(std::move(file));
        } else {
            out("Insufficient memory\r\n");
        }
        return;
    }
    batches_.push_back(std::move(file));
    while (!batches_.empty() && !exit_requested_) {
        child_broke_ = false;
        try {
            between_lines(lines_run_);
            batch_file& b = batches_.back();
            if (!b.loaded && !read_batch(b.path, b.lines)) {
                out("Batch file missing\r\n");
                end_batch_file();
                continue;
            }
            b.loaded = true;
            if (b.next >= b.lines.size()) {
                end_batch_file();
                continue;
            }
            std::string line = expand_batch_line(b.lines[b.next++], b.params, b.shift);
            std::string shown = trim(line);
            if (echo_on_ && !shown.empty() && shown[0] != '@' && shown[0] != ':') out(prompt() + shown + "\r\n");
            execute(line);
        } catch (const cancel_line&) {
            child_broke_ = true;
        }
        if (child_broke_ && terminate_batch()) end_all_batch_files();
    }
    end_all_batch_files();
}

void interpreter::goto_command(const std::string& arg) {
    if (batches_.empty()) return;
    std::string target = trim(arg);
    if (!target.empty() && target[0] == ':') target = target.substr(1);
    std::string want = label_of(":" + target);
    batch_file& b = batches_.back();
    if (!b.loaded && !read_batch(b.path, b.lines)) return;
    for (size_t i = 0; i < b.lines.size() && !want.empty(); ++i)
        if (label_of(b.lines[i]) == want) {
            b.loaded = true;
            b.next = i + 1;
            return;
        }
    out("Label not found\r\n");
    end_batch_file();
}

void interpreter::call(const std::string& arg) {
    calling_ = true;
    try {
        run_command(arg);
    } catch (...) {
        calling_ = false;
        throw;
    }
    calling_ = false;
}

void interpreter::shift(const std::string&) {
    if (!batches_.empty()) ++batches_.back().shift;
}

void interpreter::pause(const std::string&) {
    out("Press any key to continue . . .");
    wait_for_key();
    out("\r\n");
}

}  // namespace pc::command
