// The modem's command line: "AT" and what follows it up to the CR, "A/" to
// repeat the last one, and the commands themselves.
#include <cctype>
#include <cstdio>

#include "pc/sim/modem.h"

namespace pc::sim {

namespace {
constexpr size_t line_limit = 40;
// From the CR of a command line to its result code.
constexpr nanoseconds command_time = 20 * ns_per_ms;
}  // namespace

void modem::command_char(uint8_t c) {
    if (echo_) to_pc(std::string_view(reinterpret_cast<const char*>(&c), 1));
    if (!in_line_) {
        bool after_a = previous_ == 'A' || previous_ == 'a';
        previous_ = c;
        if (after_a && (c == 'T' || c == 't')) {
            in_line_ = true;
            line_.clear();
        } else if (after_a && c == '/') {
            previous_ = 0;
            run_line(last_line_);  // A/ repeats the last command line
        }
        return;
    }
    if (c == s_[3]) {
        in_line_ = false;
        previous_ = 0;
        last_line_ = line_;
        run_line(line_);
    } else if (c == s_[5]) {
        if (!line_.empty()) {
            line_.pop_back();
        } else {
            in_line_ = false;  // back over the T of AT
            previous_ = 'A';
        }
    } else if (c >= 0x20 && c < 0x7F && line_.size() < line_limit) {
        line_ += char(std::toupper(c));
    }
}

void modem::run_line(const std::string& line) {
    executing_ = true;
    execute_event_ = m_.events.schedule(m_.now() + command_time, [this, line] {
        execute_event_ = 0;
        execute(line);
        executing_ = false;
        take_waiting();
    });
}

bool modem::settings_command(char c, int n) {
    switch (c) {
    case 'E': if (n > 1) return false; echo_ = n; return true;
    case 'Q': if (n > 1) return false; quiet_ = n; return true;
    case 'V': if (n > 1) return false; verbose_ = n; return true;
    case 'X': if (n > 4) return false; x_level_ = n; return true;
    case 'L':
    case 'M': return n <= 3;  // the speaker: nobody listens
    default: return false;
    }
}

void modem::execute(const std::string& line) {
    size_t i = 0;
    auto number = [&](int& n) {
        bool has = false;
        n = 0;
        while (i < line.size() && std::isdigit(uint8_t(line[i]))) {
            n = n * 10 + (line[i++] - '0');
            has = true;
            if (n > 999) n = 999;
        }
        return has;
    };
    auto in_call = [&] { return connected_ != nullptr; };
    int n = 0;
    while (i < line.size()) {
        char c = line[i++];
        if (c == ' ') continue;
        if (c == 'D') {
            if (in_call()) return result(result_error);
            dial(line.substr(i));
            return;
        }
        if (c == 'Z') {
            number(n);
            hang_up();
            reset();
            return result(result_ok);
        }
        if (c == 'A') return result(result_no_carrier);  // no call rings in
        if (c == 'O') {
            number(n);
            if (!in_call()) return result(result_no_carrier);
            mode_ = mode::online;
            last_from_pc_ = m_.now();
            plus_count_ = 0;
            return result(x_level_ ? result_connect_1200 : result_connect);
        }
        if (c == 'H') {
            number(n);
            if (in_call()) {
                note("hang up");
                hang_up();
            }
            continue;
        }
        if (c == 'I') {
            number(n);
            info("1200");
            continue;
        }
        if (c == 'S') {
            int reg = 0, v = 0;
            if (!number(reg) || reg >= int(s_.size()) || i >= line.size()) return result(result_error);
            if (line[i] == '?') {
                ++i;
                char t[8];
                std::snprintf(t, sizeof t, "%03d", s_[size_t(reg)]);
                info(t);
                continue;
            }
            if (line[i] != '=') return result(result_error);
            ++i;
            number(v);
            if (v > 255) return result(result_error);
            s_[size_t(reg)] = v;
            continue;
        }
        if (c == '&') {
            if (i >= line.size()) return result(result_error);
            char f = line[i++];
            number(n);
            if (f == 'F') {
                reset();
                continue;
            }
            if (f == 'C' || f == 'D' || f == 'W') continue;  // accepted; DTR and DCD options change nothing here
            return result(result_error);
        }
        number(n);
        if (!settings_command(c, n)) return result(result_error);
    }
    result(result_ok);
}

}  // namespace pc::sim
