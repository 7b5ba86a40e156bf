#include "pc/script/scenario.h"

namespace pc::script {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

bool split_line(std::string_view line, std::vector<std::string>& words, std::string& error) {
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        if (is_space(line[i])) {
            ++i;
            continue;
        }
        if (line[i] == '#') break;
        // One word: unquoted runs and quoted parts side by side, as in a""b.
        std::string word;
        while (i < line.size() && !is_space(line[i]) && line[i] != '#') {
            if (line[i] != '"') {
                // A backslash keeps the next character from opening a quote.
                if (line[i] == '\\' && i + 1 < line.size()) word += line[i++];
                word += line[i++];
                continue;
            }
            size_t open = i++;
            while (i < line.size() && line[i] != '"') {
                // Escapes stay as written for unescape(); here they only keep \" and
                // \\ from ending the quote wrongly.
                if (line[i] == '\\' && i + 1 < line.size()) word += line[i++];
                word += line[i++];
            }
            if (i == line.size()) {
                error = "unterminated quote at column " + std::to_string(open + 1);
                return false;
            }
            ++i;
        }
        words.push_back(std::move(word));
    }
    return true;
}

bool parse(std::string_view text, std::vector<command>& out, std::string& error) {
    std::vector<command> commands;
    std::vector<std::string> words;
    int number = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++number;
        std::string reason;
        if (!split_line(line, words, reason)) {
            error = "line " + std::to_string(number) + ": " + reason;
            return false;
        }
        if (words.empty()) continue;
        command cmd;
        cmd.line = number;
        for (char c : words[0]) cmd.verb += lower(c);
        cmd.args.assign(words.begin() + 1, words.end());
        commands.push_back(std::move(cmd));
    }
    out = std::move(commands);
    return true;
}

bool parse_duration(std::string_view text, nanoseconds& out) {
    // The number is read as mantissa / 10^decimals so that "0.5s" and "36t" come out
    // exact, truncated to whole nanoseconds like the timer itself.
    uint64_t mantissa = 0, scale = 1;
    size_t i = 0, digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '.' && !point && digits > 0) {
            point = true;
            digits = 0;
            continue;
        }
        if (c < '0' || c > '9') break;
        if (mantissa > (UINT64_MAX - 9) / 10 || (point && scale > UINT64_MAX / 10)) return false;
        mantissa = mantissa * 10 + uint64_t(c - '0');
        if (point) scale *= 10;
        ++digits;
    }
    if (digits == 0) return false;  // empty, no digit after the point, or no number

    std::string unit;
    for (char c : text.substr(i)) unit += lower(c);
    // Unit length as a fraction of a nanosecond count: num / den.
    unsigned __int128 num, den = 1;
    if (unit.empty() || unit == "s") num = ns_per_s;
    else if (unit == "ms") num = ns_per_ms;
    else if (unit == "m") num = 60 * ns_per_s;
    else if (unit == "h") num = 3600 * ns_per_s;
    else if (unit == "t") num = 65536 * (unsigned __int128)ns_per_s, den = 1193182;
    else return false;

    unsigned __int128 ns = mantissa * num / (scale * den);
    if (ns > UINT64_MAX) return false;
    out = nanoseconds(ns);
    return true;
}

bool unescape(std::string_view text, std::string& out, std::string& error) {
    std::string s;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            s += text[i];
            continue;
        }
        if (i + 1 == text.size()) {
            error = "lone backslash at the end";
            return false;
        }
        char c = text[++i];
        switch (c) {
        case 'r': s += '\r'; break;
        case 'n': s += '\n'; break;
        case 't': s += '\t'; break;
        case 'e': s += '\x1B'; break;
        case '\\': s += '\\'; break;
        case '"': s += '"'; break;
        case 'x': {
            int hi = i + 1 < text.size() ? hex_digit(text[i + 1]) : -1;
            int lo = i + 2 < text.size() ? hex_digit(text[i + 2]) : -1;
            if (hi < 0 || lo < 0) {
                error = "bad escape \\" + std::string(text.substr(i, 3)) + ": \\x needs two hex digits";
                return false;
            }
            s += char(hi << 4 | lo);
            i += 2;
            break;
        }
        default:
            error = std::string("unknown escape \\") + c;
            return false;
        }
    }
    out = std::move(s);
    return true;
}

}  // namespace pc::script
