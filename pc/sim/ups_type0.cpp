// The type-0 command line: F, D n, PR n value, PW[code], OFF n [A], ON, HELP.
#include "pc/sim/ups_commands.h"
#include "pc/sim/ups_frame.h"

namespace pc::sim {

namespace {

using access = ups_session::access;

std::string line_of(const std::string& text) { return " " + text + "\r\n"; }

// `width` digits of 0 <= v < 10^width (every poll asks for parameters: no printf).
std::string digits(int width, int v) {
    std::string t(size_t(width), '0');
    for (int i = width - 1; i >= 0; --i, v /= 10) t[size_t(i)] = char('0' + v % 10);
    return t;
}

std::string four(int v) { return digits(4, v < 0 ? 0 : v > 9999 ? 9999 : v); }

std::string percent(int v) { return "% " + digits(3, v < 0 ? 0 : v > 999 ? 999 : v); }

// One display parameter: "nn NAME  value", or empty when there is no such parameter.
std::string parameter(int n, const ups_state& s, const ups_session& session, const ups_options& o) {
    std::tm t = s.clock();
    std::string name, value;
    switch (n) {
    case 0: name = "TIME"; value = four(t.tm_hour * 100 + t.tm_min); break;
    case 1: name = "AC VOLTS IN"; value = four(s.volts_in()); break;
    case 2: name = "AC VOLTS OUT"; value = four(s.volts_out()); break;
    case 3: name = "BATTERY VOLTS X10"; value = four(s.battery_tenths()); break;
    case 4: name = "RUNTIME MINUTES"; value = four(s.runtime()); break;
    case 5: name = "TEMPERATURE C"; value = signed_field(s.temperature()); break;
    case 10: name = "DATE"; value = four((t.tm_mon + 1) * 100 + t.tm_mday); break;
    case 16:
        if (o.d16_has_percent) name = "OUTPUT LOAD", value = percent(s.load());
        else name = "OUTPUT VA", value = four(s.load() * 10);  // a 1000 VA unit
        break;
    case 22: name = "LOAD", value = percent(s.load()); break;
    case 79: name = "REMOTE MONITOR", value = four(session.remote_monitor); break;
    default: return {};
    }
    // "%02d %-18s%s"
    std::string text = digits(2, n) + ' ' + name;
    if (name.size() < 18) text.append(18 - name.size(), ' ');
    return text + value;
}

constexpr int display_parameters[] = {0, 1, 2, 3, 4, 5, 10, 16, 22, 79};

std::string write_parameter(const std::vector<std::string>& w, ups_state& s, ups_session& session,
                            const ups_options& o) {
    int n = 0, v = 0;
    if (w.size() != 3 || !parse_number(w[1], 3, n)) return line_of("USAGE: PR n VALUE");
    if (session.level != access::parameters) return line_of("ACCESS CODE REQUIRED");
    if (parameter(n, s, session, o).empty()) return line_of("NO SUCH PARAMETER");
    if (n != 0 && n != 10 && n != 79) return line_of("READ ONLY PARAMETER");
    if (!parse_number(w[2], 4, v)) return line_of("INVALID VALUE");
    bool ok = n == 0 ? s.set_time(v / 100, v % 100) : n == 10 ? s.set_date(v / 100, v % 100) : (v == 0 || v == 1);
    if (!ok) return line_of("INVALID VALUE");
    if (n == 79) session.remote_monitor = v;
    return line_of(parameter(n, s, session, o));
}

std::string off(const std::vector<std::string>& w, ups_state& s, const ups_session& session) {
    int seconds = 0;
    bool restart = w.size() == 3 && w[2] == "A";
    if (w.size() < 2 || w.size() > 3 || (w.size() == 3 && !restart) || !parse_number(w[1], 6, seconds))
        return line_of("USAGE: OFF SECONDS [A]");
    if (session.level != access::output) return line_of("ACCESS CODE REQUIRED");
    s.schedule_off(uint32_t(seconds), restart);
    return line_of("OUTPUT OFF IN " + std::to_string(seconds) + " SECONDS" +
                   (restart ? ", ON AGAIN WITH MAINS" : ""));
}

std::string help() {
    return line_of("F            STATUS FRAME") + line_of("D [n]        DISPLAY PARAMETER n (ALL WITHOUT n)") +
           line_of("PWcode       ACCESS CODE; PW ALONE ENDS ACCESS") +
           line_of("PR n VALUE   WRITE PARAMETER n (0 TIME HHMM, 10 DATE MMDD, 79)") +
           line_of("OFF n [A]    OUTPUT OFF IN n SECONDS; A: ON AGAIN WITH MAINS") +
           line_of("ON           OUTPUT ON") + line_of("HELP         THIS LIST");
}

}  // namespace

std::string type0_prompt(const ups_session& session) { return session.level == access::none ? ">" : "=>"; }

std::string type0_answer(const std::string& line, ups_state& s, ups_session& session, const ups_options& o) {
    std::vector<std::string> w = words_of(line);
    std::string out;
    if (w.empty()) {
    } else if (w[0] == "F" && w.size() == 1) {
        out = line_of(status_frame(s, false));
    } else if (w[0] == "D" && w.size() == 1) {
        for (int n : display_parameters) out += line_of(parameter(n, s, session, o));
    } else if (w[0] == "D") {
        int n = 0;
        std::string p = w.size() == 2 && parse_number(w[1], 3, n) ? parameter(n, s, session, o) : "";
        out = line_of(p.empty() ? "NO SUCH PARAMETER" : p);
    } else if (w[0] == "PR") {
        out = write_parameter(w, s, session, o);
    } else if (w[0].rfind("PW", 0) == 0 && w.size() <= 2) {
        // The code follows PW directly ("PW5173"); a blank between is forgiven.
        std::string code = w[0].substr(2) + (w.size() == 2 ? w[1] : "");
        session.level = access::none;
        if (code == parameter_access_code) session.level = access::parameters;
        else if (code == off_access_code) session.level = access::output;
        else if (!code.empty()) out = line_of("INVALID ACCESS CODE");
    } else if (w[0] == "OFF") {
        out = off(w, s, session);
    } else if (w[0] == "ON" && w.size() == 1) {
        if (session.level != access::output) {
            out = line_of("ACCESS CODE REQUIRED");
        } else {
            s.switch_on();
            out = line_of("OUTPUT ON");
        }
    } else if ((w[0] == "HELP" || w[0] == "?") && w.size() == 1) {
        out = help();
    } else {
        out = line_of("UNKNOWN COMMAND - TYPE HELP");
    }
    return out + type0_prompt(session);
}

std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> w;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) w.push_back(line.substr(start, i - start));
    }
    return w;
}

bool parse_number(const std::string& text, int max_digits, int& out) {
    if (text.empty() || int(text.size()) > max_digits) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

}  // namespace pc::sim
