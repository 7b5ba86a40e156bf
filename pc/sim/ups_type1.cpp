// The type-1 command line: E0/E1, F, Dn?, Pn? and Pn=value, P999=, PW[code],
// OFF n [A], ON, HELP. Answers start with what was asked for and end CR LF.
#include <cstdio>

#include "pc/sim/ups_commands.h"
#include "pc/sim/ups_frame.h"

namespace pc::sim {

namespace {

using access = ups_session::access;

const std::string ok = "OK\r\n", err = "ERR\r\n";

// Both numbers are always passed on; a format with one conversion leaves b unused, which snprintf
// allows. The line end is added after the buffer, so cutting long text cannot lose it.
std::string printed(const char* format, int a, int b = 0) {
    char t[32];
    std::snprintf(t, sizeof t, format, a, b);
    return std::string(t) + "\r\n";
}

std::string display(int n, const ups_state& s) {
    switch (n) {
    case 1: return printed("%d V", s.volts_in());
    case 2: return printed("%d V", s.volts_out());
    // The battery voltage is held in whole tenths: 273 splits into 27 and 3 and prints as 27.3 V.
    case 3: return printed("%d.%d V", s.battery_tenths() / 10, s.battery_tenths() % 10);
    case 4: return printed("%d MIN", s.runtime());
    case 5: return printed("%d C", s.temperature());
    case 6: return printed("%d.%d HZ", s.mains() ? 50 : 0, 0);
    case 7: return printed("%d %%", s.load());  // the answer starts with the load
    default: return err;
    }
}

std::string read_parameter(int n, const ups_state& s, const ups_session& session) {
    std::tm t = s.clock();
    switch (n) {
    case 0: return printed("%02d%02d", t.tm_hour, t.tm_min);
    // tm_mon counts from 0, hence the 1 added: 7 March prints as 0307.
    case 10: return printed("%02d%02d", t.tm_mon + 1, t.tm_mday);
    case 79: return printed("%d", session.remote_monitor);
    default: return err;
    }
}

std::string write_parameter(int n, const std::string& value, ups_state& s, ups_session& session) {
    // Tested before the access level and the number, so it succeeds without access too, and an
    // empty value never reaches parse_number.
    if (n == 999 && value.empty()) {  // ends the access, as a bare PW does
        session.level = access::none;
        return ok;
    }
    int v = 0;
    if (session.level != access::parameters || !parse_number(value, 4, v)) return err;
    // The value packs two fields: 1430 gives 14 and 30. For 79 this only checks the range and the
    // store follows below; an unknown number ends as false, so ERR.
    bool done = n == 0 ? s.set_time(v / 100, v % 100)
                : n == 10 ? s.set_date(v / 100, v % 100)
                : n == 79 && (v == 0 || v == 1);
    if (done && n == 79) session.remote_monitor = v;
    return done ? ok : err;
}

std::string type1_help() {
    return "E1 / E0      ECHO ON / OFF\r\n"
           "F            STATUS FRAME\r\n"
           "Dn?          READING n: 1 VOLTS IN, 2 VOLTS OUT, 3 BATTERY, 4 RUNTIME, 5 TEMP, 6 HZ, 7 LOAD\r\n"
           "Pn?  Pn=v    PARAMETER n: 0 TIME HHMM, 10 DATE MMDD, 79\r\n"
           "PWcode       ACCESS CODE; P999= OR PW ENDS ACCESS\r\n"
           "OFF n [A]    OUTPUT OFF IN n SECONDS; A: ON AGAIN WITH MAINS\r\n"
           "ON           OUTPUT ON\r\n";
}

}  // namespace

// Splits the line into words and tries the commands in turn, the first match answering. A blank
// line gets an empty answer, not ERR.
std::string type1_answer(const std::string& line, ups_state& s, ups_session& session) {
    std::vector<std::string> w = words_of(line);
    if (w.empty()) return {};
    const std::string& c = w[0];
    int n = 0;
    if (w.size() == 1 && (c == "E0" || c == "E1")) {
        session.echo = c == "E1";
        return ok;
    }
    if (w.size() == 1 && c == "F") return "F=" + status_frame(s, true) + "\r\n";
    // At least three characters leave something between D and the question mark: D3? passes on
    // "3".
    if (w.size() == 1 && c.size() >= 3 && c[0] == 'D' && c.back() == '?' &&
        parse_number(c.substr(1, c.size() - 2), 2, n))
        return display(n, s);
    // PW is left out here because it has its own branch below.
    if (w.size() == 1 && c.size() >= 2 && c[0] == 'P' && c[1] != 'W') {
        size_t mark = c.find_first_of("?=");
        // In P10=0314 the mark is at index 3, so the number is "10" and the value "0314".
        if (mark == std::string::npos || !parse_number(c.substr(1, mark - 1), 3, n)) return err;
        if (c[mark] == '?') return mark + 1 == c.size() ? read_parameter(n, s, session) : err;
        return write_parameter(n, c.substr(mark + 1), s, session);
    }
    if (c.rfind("PW", 0) == 0) {
        // The code may be joined to PW or be the next word.
        std::string code = c.substr(2) + (w.size() > 1 ? w[1] : "");
        // Dropped before the code is compared, so a wrong code also ends access already held. One
        // level is held at a time: gaining parameters gives up output.
        session.level = access::none;
        if (code.empty()) return ok;
        if (code == parameter_access_code) session.level = access::parameters;
        else if (code == off_access_code) session.level = access::output;
        return session.level == access::none ? err : ok;
    }
    if (c == "OFF") {
        int seconds = 0;
        bool restart = w.size() == 3 && w[2] == "A";
        // The word count is tested first, so w[1] exists when it is parsed.
        if (w.size() < 2 || w.size() > 3 || (w.size() == 3 && !restart) || !parse_number(w[1], 6, seconds) ||
            session.level != access::output)
            return err;
        s.schedule_off(uint32_t(seconds), restart);
        return ok;
    }
    if (c == "ON" && w.size() == 1) {
        if (session.level != access::output) return err;
        s.switch_on();
        return ok;
    }
    if ((c == "HELP" || c == "?") && w.size() == 1) return type1_help();
    return err;
}

}  // namespace pc::sim
