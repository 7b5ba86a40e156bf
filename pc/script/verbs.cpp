// The scenario verbs: one member of the runner each, found by name in a table.
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "pc/bios/keys.h"
#include "pc/front/png.h"
#include "pc/script/far_end_commands.h"
#include "pc/script/runner.h"

namespace pc::script {

namespace {
constexpr nanoseconds default_limit = 60 * ns_per_s;
// How long a scripted click holds the button down: long enough for a program that
// polls the button state to see it held.
constexpr nanoseconds click_hold = 60 * ns_per_ms;

struct verb {
    const char* name;
    bool (runner::*run)(const command& c);
};
}  // namespace

bool runner::run(const command& c) {
    static const verb verbs[] = {
        {"type", &runner::type_text},
        {"key", &runner::press_keys},
        {"wait", &runner::wait},
        {"wait-screen", &runner::wait_screen},
        {"wait-prompt", &runner::wait_prompt},
        {"expect-screen", &runner::expect_screen},
        {"expect-no-screen", &runner::expect_screen},
        {"screen", &runner::write_screen},
        {"quit", &runner::quit},
        {"mouse", &runner::move_mouse},
        {"snapshot", &runner::snapshot},
        {"ups", &runner::far_end},
        {"modem", &runner::far_end},
        {"printer", &runner::far_end},
    };
    for (const verb& v : verbs)
        if (c.verb == v.name) return (this->*v.run)(c);
    fail(c, "unknown command");
}

std::string runner::text_arg(const command& c, size_t i) {
    if (c.args.size() <= i) fail(c, "needs a text");
    std::string out, error;
    if (!unescape(c.args[i], out, error)) fail(c, error);
    return out;
}

nanoseconds runner::duration_arg(const command& c, size_t i, nanoseconds fallback) {
    if (c.args.size() <= i) return fallback;
    nanoseconds d;
    if (!parse_duration(c.args[i], d)) fail(c, "bad duration \"" + c.args[i] + "\"");
    return d;
}

bool runner::type_text(const command& c) {
    std::string text;
    for (size_t i = 0; i < c.args.size(); ++i) text += (i ? " " : "") + text_arg(c, i);
    std::vector<uint16_t> keys;
    for (unsigned char ch : text) keys.push_back(key_for_char(ch));
    type_keys(c, keys);
    return false;
}

bool runner::press_keys(const command& c) {
    if (c.args.empty()) fail(c, "needs a key name");
    std::vector<uint16_t> keys;
    for (auto& name : c.args) {
        uint16_t w;
        if (!key_for_name(name, w)) fail(c, "unknown key \"" + name + "\"");
        keys.push_back(w);
    }
    type_keys(c, keys);
    return false;
}

bool runner::wait(const command& c) {
    if (c.args.size() != 1) fail(c, "needs one duration");
    schedule_step(duration_arg(c, 0, 0));
    return false;
}

bool runner::wait_screen(const command& c) {
    wanted_ = text_arg(c, 0);
    nanoseconds limit = duration_arg(c, 1, default_limit);
    poll_until(c, pc_.m.now() + limit, &runner::screen_has, "\"" + c.args[0] + "\" did not appear on the screen");
    return false;
}

bool runner::wait_prompt(const command& c) {
    nanoseconds limit = duration_arg(c, 0, default_limit);
    poll_until(c, pc_.m.now() + limit, &runner::prompt_waiting, "the command prompt did not come back");
    return false;
}

// expect-screen and expect-no-screen.
bool runner::expect_screen(const command& c) {
    wanted_ = text_arg(c, 0);
    bool there = screen_has();
    if (there != (c.verb == "expect-screen"))
        fail(c, "\"" + c.args[0] + (there ? "\" is on the screen" : "\" is not on the screen"));
    return true;
}

bool runner::write_screen(const command& c) {
    if (c.args.size() != 1) fail(c, "needs a file name or -");
    std::string text = pc_.screen_text();
    if (c.args[0] == "-") {
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
    } else {
        std::ofstream f(c.args[0], std::ios::binary);
        f << text;
        if (!f) fail(c, "cannot write " + c.args[0]);
    }
    return true;
}

bool runner::quit(const command& c) {
    // An exit status is a byte: anything else would end the PC with a status
    // it never meant (256 is 0 to the shell).
    if (c.args.size() > 1) fail(c, "takes at most one exit status");
    int status = 0;
    if (!c.args.empty()) {
        const std::string& a = c.args[0];
        char* end = nullptr;
        long n = std::strtol(a.c_str(), &end, 10);
        if (a.empty() || *end || n < 0 || n > 255) fail(c, "\"" + a + "\" is not an exit status from 0 to 255");
        status = int(n);
    }
    answer_done();  // before the PC, and the socket with it, goes
    stopped_the_pc_ = true;
    pc_.m.stop(status);
}

bool runner::move_mouse(const command& c) {
    if (!pc_.mouse.installed()) fail(c, "this PC has no mouse (start gwpc with --mouse)");
    if (c.args.size() < 2 || c.args.size() > 3) fail(c, "needs X Y and optionally left, right or middle");
    auto coordinate = [&](const std::string& a, int limit) {
        char* end = nullptr;
        long v = std::strtol(a.c_str(), &end, 10);
        if (a.empty() || *end || v < 0 || v >= limit)
            fail(c, "\"" + a + "\" is not a pixel of the 640x350 screen");
        return int(v);
    };
    int x = coordinate(c.args[0], 640), y = coordinate(c.args[1], 350);
    int button = 0;
    if (c.args.size() == 3) {
        const std::string& b = c.args[2];
        button = b == "left" ? 1 : b == "right" ? 2 : b == "middle" ? 4 : 0;
        if (!button) fail(c, "unknown button \"" + b + "\"");
    }
    pc_.mouse.report(x, y, button);
    if (!button) return true;
    busy_ = true;
    pc_.m.events.schedule(pc_.m.now() + click_hold, [this, x, y] {
        pc_.mouse.report(x, y, 0);
        step();
    }, true);
    return false;
}

bool runner::snapshot(const command& c) {
    if (c.args.size() != 1) fail(c, "needs a file name");
    std::string error;
    if (!write_png(c.args[0], pc_.adapter.scan_out(), error)) fail(c, error);
    return true;
}

// ups, modem and printer: the far ends and the printers.
bool runner::far_end(const command& c) {
    std::string error;
    if (!far_end_command(pc_, c.verb, c.args, error)) fail(c, error);
    return true;
}

}  // namespace pc::script
