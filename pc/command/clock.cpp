// DATE and TIME: the PC's clock shown, and set through DOS as the user types it
// (DOS keeps the clock; the host's is never touched).
#include <cstdio>
#include <string>
#include <vector>

#include "pc/command/interpreter.h"
#include "pc/crt/crt.h"

namespace pc::command {

namespace {

// The numbers of a date or time as typed, and what parts them.
std::vector<std::string> fields_of(const std::string& text, const std::string& separators) {
    std::vector<std::string> fields(1);
    for (char c : text) {
        if (separators.find(c) != std::string::npos) fields.emplace_back();
        else fields.back() += c;
    }
    return fields;
}

bool number(const std::string& s, size_t max_digits, int& out) {
    if (s.empty() || s.size() > max_digits) return false;
    out = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

// mm-dd-yy or mm-dd-yyyy ("/" and "." part them too); a two-digit year 80-99 is
// 19xx, 00-79 20xx. DOS says whether the date is one.
bool set_date(const std::string& typed) {
    std::vector<std::string> f = fields_of(trim(typed), "-/.");
    int month = 0, day = 0, year = 0;
    if (f.size() != 3 || !number(f[0], 2, month) || !number(f[1], 2, day) || !number(f[2], 4, year)) return false;
    if (f[2].size() == 3) return false;
    if (f[2].size() <= 2) year += year < 80 ? 2000 : 1900;
    regs r;
    r.ah = 0x2B;
    r.cx = uint16_t(year);
    r.dh = uint8_t(month);
    r.dl = uint8_t(day);
    crt::intdos(&r, &r);
    return r.al == 0;
}

// hh[:mm[:ss[.cc]]] with an "a" or "p" after it for a 12-hour time; what is left
// out is 0.
bool set_time(const std::string& typed) {
    std::string t = upper(trim(typed));
    int half = 0;  // 1 a.m., 2 p.m.
    if (!t.empty() && (t.back() == 'A' || t.back() == 'P')) {
        half = t.back() == 'A' ? 1 : 2;
        t = trim(t.substr(0, t.size() - 1));
    }
    std::vector<std::string> f = fields_of(t, ":.");
    if (f.size() > 4) return false;
    int parts[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < f.size(); ++i)
        if (!number(f[i], 2, parts[i])) return false;
    if (f.size() == 4 && f[3].size() == 1) parts[3] *= 10;  // ".5" is half a second
    if (half) {
        if (parts[0] < 1 || parts[0] > 12) return false;
        parts[0] = parts[0] % 12 + (half == 2 ? 12 : 0);
    }
    regs r;
    r.ah = 0x2D;
    r.ch = uint8_t(parts[0]);
    r.cl = uint8_t(parts[1]);
    r.dh = uint8_t(parts[2]);
    r.dl = uint8_t(parts[3]);
    crt::intdos(&r, &r);
    return r.al == 0;
}

// Asks until the answer is a date (or time), or nothing, which keeps the clock.
void ask(const char* question, bool (*set)(const std::string&), const char* refused) {
    for (;;) {
        out(question);
        std::string answer = read_input_line();
        if (trim(answer).empty() || set(answer)) return;
        out(refused);
    }
}

}  // namespace

std::string date_text() {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    regs r;
    r.ah = 0x2A;
    crt::intdos(&r, &r);
    char text[20];
    std::snprintf(text, sizeof text, "%s %02d-%02d-%04d", days[r.al % 7], r.dh, r.dl, r.cx);
    return text;
}

std::string time_text() {
    regs r;
    r.ah = 0x2C;
    crt::intdos(&r, &r);
    char text[20];
    std::snprintf(text, sizeof text, "%2d:%02d:%02d.%02d", r.ch, r.cl, r.dh, r.dl);
    return text;
}

void interpreter::date(const std::string& arg) {
    if (!trim(arg).empty()) {
        if (set_date(arg)) return;
        out("Invalid date\r\n");
    } else {
        out("Current date is " + date_text() + "\r\n");
    }
    ask("Enter new date (mm-dd-yy): ", set_date, "Invalid date\r\n");
}

void interpreter::time(const std::string& arg) {
    if (!trim(arg).empty()) {
        if (set_time(arg)) return;
        out("Invalid time\r\n");
    } else {
        // As DOS shows it: a 12-hour clock with "a" or "p".
        regs r;
        r.ah = 0x2C;
        crt::intdos(&r, &r);
        char text[40];
        std::snprintf(text, sizeof text, "Current time is %2d:%02d:%02d.%02d%c\r\n", r.ch % 12 ? r.ch % 12 : 12, r.cl,
                      r.dh, r.dl, r.ch < 12 ? 'a' : 'p');
        out(text);
    }
    ask("Enter new time: ", set_time, "Invalid time\r\n");
}

}  // namespace pc::command
