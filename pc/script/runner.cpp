#include "pc/script/runner.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "pc/bios/keys.h"
#include "pc/front/png.h"
#include "pc/script/far_end_commands.h"

namespace pc::script {

namespace {
// Between two keys of a typed text; longer when the BIOS buffer is full.
constexpr nanoseconds key_gap = 2 * ns_per_ms;
constexpr nanoseconds buffer_full_retry = 5 * ns_per_ms;
constexpr nanoseconds screen_poll = 10 * ns_per_ms;
constexpr nanoseconds default_limit = 60 * ns_per_s;
// How long a scripted click holds the button down: long enough for a program that
// polls the button state to see it held.
constexpr nanoseconds click_hold = 60 * ns_per_ms;
}  // namespace

runner::runner(computer& pc, std::string name) : pc_(pc), name_(std::move(name)) {}

bool runner::load(std::string_view text, std::string& error) {
    std::vector<command> cmds;
    if (!parse(text, cmds, error)) return false;
    pending_.clear();
    for (command& c : cmds) pending_.push_back({std::move(c), {}});
    return true;
}

void runner::start(bool stop_at_end) {
    stop_at_end_ = stop_at_end;
    schedule_step(0);
}

void runner::add_line(const std::string& line, reply_fn reply) {
    std::vector<command> cmds;
    std::string error;
    if (!parse(line, cmds, error)) {
        std::fprintf(stderr, "gwpc: control: %s\n", error.c_str());
        if (reply) reply("error: " + error);
        return;
    }
    bool idle = pending_.empty() && !busy_;
    for (auto& c : cmds) pending_.push_back({std::move(c), reply});
    if (idle) schedule_step(0);
}

void runner::schedule_step(nanoseconds delay) {
    busy_ = true;
    // Script events are idle: a CPU waiting with interrupts off is not woken by them.
    pc_.m.events.schedule(pc_.m.now() + delay, [this] { step(); }, true);
}

void runner::step() {
    busy_ = false;
    while (!pending_.empty()) {
        queued q = std::move(pending_.front());
        pending_.pop_front();
        reply_ = std::move(q.reply);
        try {
            if (!run(q.c)) return;
        } catch (const command_failed&) {
            // Answered already; the next line runs.
        }
    }
    if (stop_at_end_) {
        stopped_the_pc_ = true;
        pc_.m.stop(0);
    }
}

void runner::fail(const command& c, const std::string& why) {
    std::string failure = name_ + ":" + std::to_string(c.line) + ": " + c.verb + ": " + why;
    pc_.m.log.event(pc_.m.now(), "SCRIPT", failure);
    if (reply_) {
        // A bad line from outside is the sender's mistake, not the PC's end.
        reply_("error: " + c.verb + ": " + why);
        busy_ = false;
        throw command_failed{};
    }
    failure_ = failure;
    stopped_the_pc_ = true;
    pc_.m.stop(1, failure_);
}

void runner::type_keys(const command&, std::vector<uint16_t> keys) {
    keys_.assign(keys.begin(), keys.end());
    busy_ = true;
    pump_keys();
}

void runner::pump_keys() {
    if (keys_.empty()) {
        step();
        return;
    }
    if (pc_.b.kbd.buffer_full() || pc_.keyboard.queued()) {
        pc_.m.events.schedule(pc_.m.now() + buffer_full_retry, [this] { pump_keys(); }, true);
        return;
    }
    pc_.keyboard.press(keys_.front());
    keys_.pop_front();
    prompts_at_last_key_ = pc_.prompts();
    pc_.m.events.schedule(pc_.m.now() + key_gap, [this] { pump_keys(); }, true);
}

bool runner::screen_has() const {
    text_screen now = pc_.screen();
    if (!looked_once_ || !(now == looked_at_)) {
        looked_at_text_ = screen_as_text(now);
        looked_at_ = now;
        looked_once_ = true;
    }
    return looked_at_text_.find(wanted_) != std::string::npos;
}

bool runner::prompt_waiting() const { return pc_.prompts() > prompts_at_last_key_; }

void runner::poll_until(const command& c, nanoseconds deadline, bool (runner::*done)() const, std::string what) {
    if ((this->*done)()) {
        step();
        return;
    }
    if (pc_.m.now() >= deadline) fail(c, what);
    busy_ = true;
    pc_.m.events.schedule(pc_.m.now() + screen_poll, [this, c, deadline, done, what] {
        try {
            poll_until(c, deadline, done, what);
        } catch (const command_failed&) {
            step();  // the wait from outside ran out: on to the next line
        }
    }, true);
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

bool runner::run(const command& c) {
    auto text_arg = [&](size_t i) {
        if (c.args.size() <= i) fail(c, "needs a text");
        std::string out, error;
        if (!unescape(c.args[i], out, error)) fail(c, error);
        return out;
    };
    auto duration_arg = [&](size_t i, nanoseconds fallback) {
        if (c.args.size() <= i) return fallback;
        nanoseconds d;
        if (!parse_duration(c.args[i], d)) fail(c, "bad duration \"" + c.args[i] + "\"");
        return d;
    };
    const std::string& v = c.verb;
    if (v == "type") {
        std::string text;
        for (size_t i = 0; i < c.args.size(); ++i) text += (i ? " " : "") + text_arg(i);
        std::vector<uint16_t> keys;
        for (unsigned char ch : text) keys.push_back(key_for_char(ch));
        type_keys(c, keys);
        return false;
    }
    if (v == "key") {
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
    if (v == "wait") {
        if (c.args.size() != 1) fail(c, "needs one duration");
        schedule_step(duration_arg(0, 0));
        return false;
    }
    if (v == "wait-screen") {
        wanted_ = text_arg(0);
        nanoseconds limit = duration_arg(1, default_limit);
        poll_until(c, pc_.m.now() + limit, &runner::screen_has, "\"" + c.args[0] + "\" did not appear on the screen");
        return false;
    }
    if (v == "wait-prompt") {
        nanoseconds limit = duration_arg(0, default_limit);
        poll_until(c, pc_.m.now() + limit, &runner::prompt_waiting, "the command prompt did not come back");
        return false;
    }
    if (v == "expect-screen" || v == "expect-no-screen") {
        wanted_ = text_arg(0);
        bool there = screen_has();
        if (there != (v == "expect-screen"))
            fail(c, "\"" + c.args[0] + (there ? "\" is on the screen" : "\" is not on the screen"));
        return true;
    }
    if (v == "screen") {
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
    if (v == "quit") {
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
        stopped_the_pc_ = true;
        pc_.m.stop(status);
    }
    if (v == "mouse") return move_mouse(c);
    if (v == "snapshot") {
        if (c.args.size() != 1) fail(c, "needs a file name");
        std::string error;
        if (!write_png(c.args[0], pc_.adapter.scan_out(), error)) fail(c, error);
        return true;
    }
    if (v == "ups" || v == "modem" || v == "printer") {
        std::string error;
        if (!far_end_command(pc_, v, c.args, error)) fail(c, error);
        return true;
    }
    fail(c, "unknown command");
}

}  // namespace pc::script
