#pragma once
// gridward's real-time monitor on a headless PC in machine time: the
// configuration written beforehand, what crossed the serial lines with its
// times, the seven-segment panels read back from the EGA's pixels, and a person
// who clicks or presses a key at a moment tied to what the line shows.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/cnf_record.h"
#include "monitor/segments.h"
#include "pc/bios/key_codes.h"
#include "tests/support/cnf_file.h"
#include "tests/support/test_pc.h"

namespace pc::testing {

// One traced line of a serial port: "COM1>" what the PC sent, "COM1<" what it got.
struct line_event {
    double at;
    std::string source;
    std::string bytes;  // C-escaped, as the trace writes them
};

struct monitor_pc {
    std::unique_ptr<test_pc> t;
    std::vector<line_event> lines;
    std::function<void(const line_event&)> on_line;
    double monitor_gone_at = -1;  // set by watch_for_the_end

    void boot(std::function<void(cnf_record&)> cnf_tweak = {}, std::function<void(pc_config&)> pc_tweak = {}) {
        t = std::make_unique<test_pc>(pc_tweak);
        write_cnf(*t, cnf_tweak);
        t->pc().m.log.listener = [this](const std::string& line) {
            size_t blank = line.find(' ');
            size_t quote = line.find(" \"", blank + 1);
            if (blank == std::string::npos || quote == std::string::npos || line.compare(blank + 1, 3, "COM")) return;
            line_event e{std::stod(line), line.substr(blank + 1, quote - blank - 1),
                         line.substr(quote + 2, line.size() - quote - 3)};
            lines.push_back(e);
            if (on_line) on_line(e);
        };
    }

    // gridward started, its menu up, the monitor chosen and on the screen.
    static std::string start_monitor() {
        return "wait-prompt\ntype \"gridward\\r\"\nwait-screen \"Analyse GW_DAT.TXT\" 30s\nwait 1s\n"
               "key Right Enter\n";
    }
    static std::string monitor_up() { return "wait-screen \"UPS Real Time Monitor\" 60s\n"; }

    int run(const std::string& scenario) { return t->run(scenario); }
    std::string screen() { return t->pc().screen_text(); }
    bool on_screen(const std::string& text) { return screen().find(text) != std::string::npos; }

    // Everything the PC sent on `source` ("COM1>"), joined.
    std::string sent(const std::string& source = "COM1>") const {
        std::string all;
        for (const line_event& e : lines)
            if (e.source == source) all += e.bytes;
        return all;
    }
    static size_t count(const std::string& s, const std::string& what) {
        size_t n = 0;
        for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
        return n;
    }

    // Runs `fn` at machine time `seconds`.
    void at(double seconds, std::function<void()> fn) {
        t->pc().m.events.schedule(nanoseconds(std::llround(seconds * 1e9)), std::move(fn), true);
    }
    void press_key(double seconds, uint16_t key) {
        at(seconds, [this, key] { t->pc().keyboard.press(key); });
    }
    void right_click(double seconds) {
        at(seconds, [this] { t->pc().mouse.report(320, 100, 2); });
        at(seconds + 0.06, [this] { t->pc().mouse.report(320, 100, 0); });
    }
    // From `seconds` on, looks every 10 ms for the monitor's title line; notes
    // when it is gone.
    void watch_for_the_end(double seconds) {
        at(seconds, [this, seconds] {
            if (!on_screen("UPS Real Time Monitor")) {
                monitor_gone_at = seconds;
                return;
            }
            watch_for_the_end(seconds + 0.01);
        });
    }
    double now() const { return double(t->pc().m.now()) / 1e9; }

    // ---- the panels, read back from the pixels ----
    // Panel p's digit area: its inner rectangle without the label rows.
    struct area {
        int x1, y1, x2, y2;
    };
    static area digit_area(int p) {
        int x1 = 216 * (p % 3), y1 = 42 + 140 * (p / 3);
        return {x1 + 14 + 1, y1 + 12 + 14, x1 + 193, y1 + 125 - 12 - 14};
    }
    int pixel_w(const area& a, double x, double y) {
        int w = a.x2 - a.x1 + 1, h = a.y2 - a.y1 + 1;
        int px = int(std::floor((x + 3) * (w - 1) / 87.0 + 0.5));
        int py = int(std::floor((y + 4) * (h - 1) / 72.0 + 0.5));
        return t->pc().adapter.planes().pixel(a.x1 + px, a.y1 + py);
    }
    // The number panel p shows, read as `digits` digits placed as the monitor
    // places them; '?' for a place that shows no digit.
    std::string panel(int p, int digits) {
        using namespace gridward;
        area a = digit_area(p);
        std::string text;
        for (int i = 0; i < digits; ++i) {
            double x = 4 + 8 * (4 - digits) + 20 * i, y = 3;
            auto lit = [&](const segment_rect& r) {
                return pixel_w(a, x + (r.x1 + r.x2) / 2, y + (r.y1 + r.y2) / 2) == segment_lit;
            };
            if (lit(decimal_point_rect)) text += '.';
            char shown = '?';
            for (int d = 0; d < 10; ++d) {
                bool same = true;
                for (int s = 0; s < segment_count; ++s) same = same && lit(segment_rects[s]) == bool(digit_segments[d][s]);
                if (same) shown = char('0' + d);
            }
            text += shown;
        }
        return text;
    }
    // The number as the panel shows it, read with as many digits as `expected` has.
    std::string panel_reads(int p, const std::string& expected) {
        int digits = 0;
        for (char c : expected) digits += c != '.';
        return panel(p, digits);
    }
    // Row 17, the status text.
    std::string status_line() {
        std::string s = screen();
        size_t at = 0;
        for (int row = 0; row < 16 && at != std::string::npos; ++row) at = s.find('\n', at) + 1;
        return s.substr(at, s.find('\n', at) - at);
    }
};

}  // namespace pc::testing
