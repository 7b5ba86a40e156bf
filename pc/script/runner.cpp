#include "pc/script/runner.h"

#include <cstdio>

namespace pc::script {

namespace {
// Between two keys of a typed text; longer when the BIOS buffer is full.
constexpr nanoseconds key_gap = 2 * ns_per_ms;
constexpr nanoseconds buffer_full_retry = 5 * ns_per_ms;
constexpr nanoseconds screen_poll = 10 * ns_per_ms;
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
        if (reply) queue({{}, std::move(reply), "error: " + error});
        return;
    }
    // A blank line is answered too, so that each line has its answer.
    if (cmds.empty() && reply) queue({{}, std::move(reply), {}});
    for (auto& c : cmds) queue({std::move(c), reply, {}});
}

void runner::add_refused(const std::string& why, reply_fn reply) { queue({{}, std::move(reply), "error: " + why}); }

void runner::queue(queued q) {
    bool idle = pending_.empty() && !busy_;
    pending_.push_back(std::move(q));
    if (idle) schedule_step(0);
}

void runner::answer_done() {
    if (!reply_) return;
    reply_fn reply = std::move(reply_);
    reply_ = nullptr;
    reply("ok");
}

void runner::schedule_step(nanoseconds delay) {
    busy_ = true;
    // Script events are idle: a CPU waiting with interrupts off is not woken by them.
    pc_.m.events.schedule(pc_.m.now() + delay, [this] { step(); }, true);
}

void runner::step() {
    busy_ = false;
    // A command that waited is done now (one that failed has been answered).
    answer_done();
    while (!pending_.empty()) {
        queued q = std::move(pending_.front());
        pending_.pop_front();
        reply_ = std::move(q.reply);
        if (!q.refused.empty()) {
            if (reply_) reply_(q.refused);
            reply_ = nullptr;
            continue;
        }
        try {
            if (!q.c.verb.empty() && !run(q.c)) return;
            answer_done();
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
        reply_fn reply = std::move(reply_);
        reply_ = nullptr;
        reply("error: " + c.verb + ": " + why);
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

}  // namespace pc::script
