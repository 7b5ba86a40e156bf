#pragma once
// What the session and viewer tests share: gridward started on a headless PC
// with a configuration of the test's choosing, and the bytes of a serial line
// as the trace records them, each with its machine time.
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "common/cnf_record.h"
#include "tests/support/cnf_file.h"
#include "tests/support/test_pc.h"

namespace pc::session_testing {

constexpr char start_gridward[] =
    "wait-prompt\ntype \"gridward\\r\"\nwait-screen \"Analyse GW_DAT.TXT\" 30s\nwait 6s\n";
constexpr char install_gwlog[] = "wait-prompt\ntype \"gwlog\\r\"\nwait-prompt 30s\n";
constexpr char open_session[] = "key Right Down Enter\n";
constexpr char open_power_log[] = "key Down Down Enter\n";
constexpr char open_saved_session[] = "key Down Down Down Enter\n";

struct timed_byte {
    double at;  // machine seconds
    char byte;
};

// "COMn> ..." (sent by the PC) and "COMn< ..." (received) lines of the trace, unescaped.
struct line_watch {
    std::vector<timed_byte> sent, received;
    std::vector<std::string> events;  // every other trace line

    std::string sent_text() const { return text_of(sent); }
    std::string received_text() const { return text_of(received); }
    static std::string text_of(const std::vector<timed_byte>& bytes) {
        std::string s;
        for (const timed_byte& b : bytes) s += b.byte;
        return s;
    }
    // The received bytes from `from` up to (not including) `to` seconds.
    std::string received_between(double from, double to) const {
        std::string s;
        for (const timed_byte& b : received)
            if (b.at >= from && b.at < to) s += b.byte;
        return s;
    }

    void attach(machine& m, const std::string& port = "COM1") {
        m.log.listener = [this, port](const std::string& line) {
            std::string out = " " + port + "> \"", in = " " + port + "< \"";
            size_t at = line.find(out);
            std::vector<timed_byte>* into = &sent;
            if (at == std::string::npos) {
                at = line.find(in);
                into = &received;
            }
            if (at == std::string::npos) {
                events.push_back(line);
                return;
            }
            double when = std::stod(line);
            for (char c : c_unescape(std::string_view(line).substr(at + out.size(), line.size() - at - out.size() - 1)))
                into->push_back({when, c});
        };
    }
};

// The window's text as the session shows it from what the UPS sent: a backspace
// erases the last character, a line feed starts a line, other control bytes
// take a column as blanks (and are not written), CR LF in the file.
inline std::string transcript_of(const std::string& received) {
    std::vector<std::string> lines(1);
    for (char ch : received) {
        uint8_t c = uint8_t(ch);
        if (c == 0x08) {
            if (!lines.back().empty()) lines.back().pop_back();
        } else if (c == 0x0A) {
            lines.emplace_back();
        } else {
            lines.back() += (c < 0x20 || c >= 0x80) ? '\0' : ch;
        }
    }
    std::string file;
    for (size_t i = 0; i < lines.size(); ++i) {
        for (char c : lines[i])
            if (c) file += c;
        if (i + 1 < lines.size()) file += "\r\n";
    }
    return file;
}

using testing::write_cnf;

inline size_t count_of(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

}  // namespace pc::session_testing
