#include "pc/machine/machine.h"

#include <poll.h>

#include <algorithm>
#include <cstdio>

#include "pc/machine/host_latency.h"

namespace pc {

constexpr nanoseconds port_cost = ns_per_us;
// How often, at most, the serial lines are read between waits in real time: a
// tenth of a character's time at 9600 baud.
constexpr nanoseconds line_interval = 100 * ns_per_us;

machine::machine(cpu_model cpu, time_mode mode)
    : cpu_(cpu), mode_(mode), host_start_(std::chrono::steady_clock::now()) {
    // A real-time machine wakes when its next event is due, which on a serial line
    // is within a fraction of a millisecond, on a busy host too (a quiet PC wakes
    // rarely anyway).
    if (mode_ == time_mode::real_time) ask_for_prompt_wake_ups();
    ports.attach(0x20, 2, &pic);
    ports.attach(0x40, 4, &timer);
    ports.attach(0x61, 1, &timer);
    timer.start();
}

uint16_t machine::load_flags(uint16_t value) {
    switch (cpu_) {
    case cpu_model::i8086: value |= 0xF000; break;  // bits 12-15 always read as set
    case cpu_model::i286: value &= 0x0FFF; break;   // in real mode they always read clear
    case cpu_model::i386: value &= 0x7FFF; break;   // bit 15 is reserved, clear
    }
    value |= 0x0002;  // bit 1 is always set
    flags_ = value;
    bool want_if = value & 0x0200;
    if (want_if && !if_) enable();
    else if_ = want_if;
    return flags_;
}

uint16_t machine::read_flags() const {
    return uint16_t((flags_ & ~0x0200) | (if_ ? 0x0200 : 0));
}

void machine::call_native(far_ptr target, uint32_t stub, regs& r) {
    const code_registry::slot* s = code.find_stub(target.linear(), stub);
    if (!s) jumped_nowhere(target);
    // The machine's own code (BIOS, DOS) is never released and nobody asks how many
    // of its calls run, so it needs no count: most interrupts are the BIOS's, and
    // this way they are a jump.
    if (!s->owner) return s->h.call(s->h.object, r);
    call_program(*s, r);
}

void machine::call_program(const code_registry::slot& s, regs& r) {
    void (*call)(void*, regs&) = s.h.call;
    void* object = s.h.object;
    int* calls = s.calls;
    code.enter(calls);
    struct leave {
        machine& m;
        int* calls;
        owner_id running;
        ~leave() {
            m.running_ = running;
            m.code.leave(calls);
        }
    } on_return{*this, calls, running_};
    running_ = s.owner;
    call(object, r);
}

// Out of the way of call_far, which runs for every interrupt.
void machine::jumped_nowhere(far_ptr target) {
    char what[96];
    std::snprintf(what, sizeof what, "the CPU jumped to %04X:%04X, where there is no code", target.seg, target.off);
    stop(99, what);
}

int machine::calls_into(owner_id owner) const { return code.calls_into(owner); }

uint8_t machine::in(uint16_t port) {
    uint8_t v = ports.in(port);
    bool unchanged = status_ports_[port] && last_read_.port == port && last_read_.value == v &&
                     last_read_.activity == activity_;
    if (unchanged) poll_unchanged_status();
    last_read_ = {port, v, activity_};
    pass(port_cost);
    return v;
}

void machine::out(uint16_t port, uint8_t value) {
    ++activity_;
    ports.out(port, value);
    pass(port_cost);
}

void machine::poll_unchanged_status() {
    // The program reads a status register again and finds what it found a port
    // access ago, with nothing in between: it polls. Until the next event nothing
    // can change what it reads, so the reads up to then are skipped. Each read costs
    // port_cost, so the first one to see the event is the first at or after it, as
    // if every read had been made.
    if (events.empty()) return;
    nanoseconds next = events.next_time();
    if (mode_ == time_mode::real_time && !(replaying_ && next <= host_time())) {
        // In real time the host sleeps instead, waking for the event or for a byte on
        // a serial line. One that slept past the event (nothing outside watched) goes
        // on to it as virtual time does, and so to each event it slept past.
        replaying_ = false;
        wait_host(next, true);
        service_lines();
        if (!replaying_) return;
    }
    if (next <= now_ + port_cost) return;
    nanoseconds reads = (next - now_ + port_cost - 1) / port_cost;
    now_ += (reads - 1) * port_cost;
}

void machine::cpu_delay(uint32_t iterations) {
    // One round of a LOOP-based delay: about 17 clocks at 4.77 MHz, 8 at 12 MHz,
    // 11 at 33 MHz.
    nanoseconds per = cpu_ == cpu_model::i8086 ? 3560 : cpu_ == cpu_model::i286 ? 670 : 330;
    consume(nanoseconds(iterations) * per);
}

void machine::run_due_events(nanoseconds t) {
    auto start = [this](nanoseconds at) {
        if (at > now_) now_ = at;
        ++activity_;
    };
    auto after = [this] { deliver_irqs(); };
    while (events.run_due(t, start, after)) {
    }
    log.time_passed(now_);
}

bool machine::take_irqs() {
    bool any = false;
    while (if_) {
        int irq = pic.pending();
        if (irq < 0) break;
        pic.acknowledge(irq);
        regs r;
        interrupt(uint8_t(pic8259::vector_base + irq), r);
        any = true;
    }
    return any;
}

void machine::consume(nanoseconds ns) {
    ++activity_;
    pass(ns);
}

nanoseconds machine::host_time() const {
    return nanoseconds(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - host_start_).count());
}

void machine::sync_real_time() {
    nanoseconds host = host_time();
    if (replaying_ && (now_ >= host || host - now_ > replay_limit_)) replaying_ = false;
    // With interrupts disabled the CPU cannot take what arrives, so machine time
    // does not catch up with a host that stalled: a burst of bytes that came in
    // meanwhile would overrun the UART before any handler ran. It catches up at
    // the first interrupt point with interrupts enabled.
    if (host > now_ && if_ && !replaying_) run_events_until(host);
    // The serial lines are read often enough that a byte is stamped within a
    // fraction of its own time on the line, whatever the program is doing.
    if (has_lines_ && host >= lines_served_ + line_interval) service_lines();
}

void machine::service_lines() {
    if (mode_ == time_mode::real_time) lines_served_ = host_time();
    for (size_t i = 0; i < host_sources_.size(); ++i)
        if (host_sources_[i].line) {
            ++activity_;
            host_sources_[i].service();
        }
}

bool machine::wants_service(size_t i) {
    host_source& s = host_sources_[i];
    source_state& st = source_states_[i];
    bool readable = st.readable;
    if (!st.seen) {
        // No wait since it was last served (the PC is busy): a look without waiting.
        fds_.clear();
        if (s.fd >= 0) fds_.push_back(pollfd{s.fd, POLLIN, 0});
        if (s.more_fds) {
            more_fds_.clear();
            s.more_fds(more_fds_);
            for (int fd : more_fds_) fds_.push_back(pollfd{fd, POLLIN, 0});
        }
        readable = !fds_.empty() && ::poll(fds_.data(), fds_.size(), 0) > 0;
    }
    st.seen = st.readable = false;
    return readable || (s.waiting && s.waiting());
}

void machine::service_host() {
    ++activity_;
    if (mode_ == time_mode::real_time) lines_served_ = host_time();
    source_states_.resize(host_sources_.size());
    for (size_t i = 0; i < host_sources_.size(); ++i)
        if (!host_sources_[i].when_readable || wants_service(i)) host_sources_[i].service();
    input_waiting_ = false;
    if (!present) return;
    if (mode_ != time_mode::real_time) {
        present();
        return;
    }
    nanoseconds t = host_time();
    if (!pacer_.may_present(t)) {
        present_held_ = true;  // the waiting machine wakes for it
        return;
    }
    present_held_ = false;
    if (present()) pacer_.drawn(t);
}

nanoseconds machine::allowed_lag() const {
    // A host line's far end and a person at a key need the machine at the host
    // clock; a frontend's screen may be a frame late (more while it is quiet);
    // nothing else watches.
    if (has_lines_ || input_waiting_) return 0;
    // Either way the events slept through then run one at a time at their machine
    // times, so a quiet PC wakes the host a few times a second instead of at every
    // tick and serial byte, and one left alone about once a second.
    if (present) return speaker_heard ? present_pacer::frame : pacer_.allowed_lag(host_time());
    return pacer_.idle_lag(host_time());
}

void machine::wait_host(nanoseconds until, bool lines_only) {
    nanoseconds host_now = host_time();
    if (until <= host_now) return;
    // Sleeping past the event is allowed only where any input ends the sleep.
    nanoseconds lag = allowed_lag();
    if (lag) lines_only = false;
    nanoseconds wait = until == never ? never : until + lag - host_now;
    fds_.clear();
    // The serial lines' descriptors come first, then the input's, so that a wake by
    // input is told apart from one by a line or by a host face's client.
    size_t line_fds = 0, input_end = 0;
    source_states_.resize(host_sources_.size());
    for (int pass = 0; pass < 3; ++pass) {
        for (size_t i = 0; i < host_sources_.size(); ++i) {
            host_source& s = host_sources_[i];
            int kind = s.line ? 0 : s.input ? 1 : 2;
            if (kind != pass || (lines_only && !s.line)) continue;
            source_states_[i].first = fds_.size();
            if (s.fd >= 0) fds_.push_back(pollfd{s.fd, POLLIN, 0});
            if (s.more_fds) {
                more_fds_.clear();
                s.more_fds(more_fds_);
                for (int fd : more_fds_) fds_.push_back(pollfd{fd, POLLIN, 0});
            }
            source_states_[i].count = fds_.size() - source_states_[i].first;
            if (s.poll_every) wait = std::min(wait, s.poll_every);
        }
        if (pass == 0) line_fds = fds_.size();
        if (pass == 1) input_end = fds_.size();
    }
    if (!lines_only && present_held_) {
        nanoseconds due = pacer_.due();
        wait = std::min<nanoseconds>(wait, due > host_now ? due - host_now : 0);
    }
    // To the nanosecond, not the millisecond poll() rounds up to: a character at
    // 1200 baud takes 8.3 ms, and each one leaves the port when it is done.
    timespec span{time_t(wait / ns_per_s), long(wait % ns_per_s)};
    bool readable = ::ppoll(fds_.data(), fds_.size(), wait == never ? nullptr : &span, nullptr) > 0;
    nanoseconds woke = host_time();
    for (size_t i = 0; i < host_sources_.size(); ++i) {
        source_state& st = source_states_[i];
        if (!host_sources_[i].when_readable || (lines_only && !host_sources_[i].line)) continue;
        st.seen = true;
        st.readable = false;
        for (size_t k = st.first; readable && k < st.first + st.count; ++k) st.readable = st.readable || fds_[k].revents;
    }
    if (readable)
        for (size_t i = line_fds; i < input_end; ++i)
            if (fds_[i].revents) {
                // A key or a control line: its picture is shown at once, and the
                // machine keeps to the host clock until it has been served.
                input_waiting_ = true;
                pacer_.input(woke);
                break;
            }
    if (lag && until != never && woke > until) {
        // A program that keeps the CPU busy meanwhile must not fall further behind
        // than a frame more than this: then the machine catches up at once.
        replaying_ = true;
        replay_limit_ = woke - until + present_pacer::frame;
    }
}

void machine::relax() {
    ++activity_;
    sync_with_host();
    run_events_until(now_);
    if (deliver_irqs()) return;
    // While catching up, the host's input waits until the machine is at its clock.
    // Headless with nothing outside (a scenario in virtual time) there is nothing to serve.
    if (!replaying_) {
        if (!host_sources_.empty() || present) service_host();
        else input_waiting_ = false;
    }
    if (deliver_irqs()) return;
    if (!if_ && !events.has_work())
        stop(98, "the CPU waits with interrupts disabled and nothing is scheduled to wake it");
    if (events.empty()) {
        if (mode_ != time_mode::real_time || host_sources_.empty()) stop(98, "the CPU waits and nothing is scheduled");
        // Only the host can bring something now (a bare far end with no timer,
        // waiting for its line): it is waited for as long as it takes.
        wait_host(never, false);
        sync_with_host();
        deliver_irqs();
        return;
    }
    nanoseconds next = events.next_time();
    if (mode_ == time_mode::real_time) {
        if (replaying_ && next <= host_time()) {
            // Catching up with the host clock after a sleep past events: to the next
            // one, as virtual time does, so that the program's loop sees each.
            run_events_until(next);
        } else if (replaying_) {
            replaying_ = false;  // back at the host clock: the next relax serves the host
        } else {
            wait_host(next, false);
            if (replaying_) run_events_until(next);
            else sync_with_host();
        }
    } else {
        run_events_until(next);
    }
    deliver_irqs();
}

void machine::stop(int status, std::string diagnostic) {
    log.flush();
    throw machine_stopped{status, std::move(diagnostic)};
}

}  // namespace pc
