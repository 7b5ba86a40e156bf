#pragma once
// One PC: memory, ports, the interrupt controller, the timer, and the CPU's
// interrupt model. Program code is native C++; interrupts are delivered at
// interrupt points (port I/O, software interrupts, relax()).
#include <chrono>
#include <cstdint>
#include <functional>
#include <poll.h>
#include <string>
#include <vector>

#include "pc/machine/code_registry.h"
#include "pc/machine/event_queue.h"
#include "pc/machine/memory.h"
#include "pc/machine/pic.h"
#include "pc/machine/pit.h"
#include "pc/machine/present_pacer.h"
#include "pc/machine/port_bus.h"
#include "pc/machine/regs.h"
#include "pc/machine/trace.h"

namespace pc {

enum class cpu_model { i8086, i286, i386 };
enum class time_mode { virtual_time, real_time };

// Thrown to end the machine: EXIT at the prompt, a scenario's quit, or a fault
// such as a wait that can never end. Caught by whoever booted the machine.
struct machine_stopped {
    int status = 0;
    std::string diagnostic;  // empty for an orderly stop
};

// Something outside the PC that needs attention while the CPU waits: a frontend's
// input, a host serial line. In real time a waiting machine sleeps until one of
// the descriptors is readable or its next event is due.
struct host_source {
    int fd = -1;                    // polled for reading (-1: none)
    std::function<void()> service;  // called at every relax() (see when_readable)
    // Descriptors that come and go (a connection, the control socket's clients).
    std::function<void(std::vector<int>& fds)> more_fds;
    // A source with nothing to poll is served at least this often (0: it needs no visits).
    nanoseconds poll_every = 0;
    // A host serial line: in real time it is also served at interrupt points, so its
    // bytes reach the UART at their arrival time whatever loop the program is in.
    bool line = false;
    // Its descriptors carry input to the PC (keys, control lines): a wake by one shows
    // the picture at once and keeps the machine at the host clock until it is served.
    // A host face's clients (the NUT server's) only want an answer: they are not.
    bool input = true;
    // Served only when one of its descriptors is readable, or when `waiting` says
    // it has something to do all the same (input a library has already read into a
    // queue of its own, answers still to send), instead of at every relax(): an idle
    // listener or window then costs the host nothing when the PC wakes.
    bool when_readable = false;
    std::function<bool()> waiting;
};

class machine {
public:
    machine(cpu_model cpu, time_mode mode);
    machine(const machine&) = delete;
    machine& operator=(const machine&) = delete;

    memory mem;
    port_bus ports;
    pic8259 pic;
    event_queue events;
    code_registry code{mem};
    pit8253 timer{*this};
    trace log;

    cpu_model cpu() const { return cpu_; }
    time_mode mode() const { return mode_; }
    nanoseconds now() const { return now_; }

    // ---- the CPU ----
    bool interrupts_enabled() const { return if_; }
    void disable() { if_ = false; }
    void enable() {
        if_ = true;
        interrupt_point();
    }
    // The flags register as PUSHF/POPF see it: what reads back after `value` was
    // loaded depends on the processor (bits 12-15).
    uint16_t load_flags(uint16_t value);
    uint16_t read_flags() const;

    far_ptr get_vector(uint8_t vec) const { return mem.read_far(uint32_t(vec) * 4); }
    void set_vector(uint8_t vec, far_ptr p) { mem.write_far(uint32_t(vec) * 4, p); }

    // INT n: the handler runs with interrupts off; the caller's state comes back after.
    // Inline, with call_far's look at the IRET byte: a tick and a key poll come
    // through here tens of times a second.
    void interrupt(uint8_t vec, regs& r) {
        ++activity_;
        // The interrupted code's flag comes back whichever way the handler returns.
        struct saved_if {
            bool& flag;
            bool was;
            ~saved_if() { flag = was; }
        } keep{if_, if_};
        if_ = false;
        call_far(get_vector(vec), r);
    }
    // A far call to code: a native handler's stub, an IRET byte, or nothing (fault).
    void call_far(far_ptr target, regs& r) {
        // One load tells an IRET byte from a native handler's stub.
        uint32_t a = target.linear();
        uint32_t stub = mem.read32(a);
        if (uint8_t(stub) == iret_opcode) return;
        call_native(target, stub, r);
    }
    // How many calls into an owner's code are running now.
    int calls_into(owner_id owner) const;
    // Whose code runs now: the innermost program whose handler or main is on the stack.
    owner_id running() const { return running_; }
    // Marks `owner`'s code as running for as long as the returned guard lives.
    struct running_as {
        machine& m;
        owner_id saved;
        running_as(machine& mm, owner_id o) : m(mm), saved(mm.running_) { mm.running_ = o; }
        ~running_as() { m.running_ = saved; }
    };

    uint8_t in(uint16_t port);
    void out(uint16_t port, uint8_t value);

    // A delay loop of `iterations` rounds; costs time as the configured CPU would.
    void cpu_delay(uint32_t iterations);
    // Machine time passes (the CPU is busy); events and interrupts happen meanwhile.
    void consume(nanoseconds ns);
    // Events now due run and pending interrupts are taken.
    void interrupt_point() {
        ++activity_;
        sync_with_host();
        run_events_until(now_);
        deliver_irqs();
    }
    // The CPU has nothing to do: take what is pending, else wait for the next event.
    void relax();

    [[noreturn]] void stop(int status, std::string diagnostic = {});

    void add_host_source(host_source s) {
        has_lines_ = has_lines_ || s.line;
        host_sources_.push_back(std::move(s));
    }
    // Shows the screen; true when it drew something. Called at every relax; in real
    // mode a picture that follows host input is shown at once, others at most every
    // ~16 ms of host time (see present_pacer), and a waiting machine wakes when one
    // it held back is due.
    std::function<bool()> present;
    // The host plays the speaker's tones (the window): a waiting machine then stays
    // within a frame of the host clock even while the screen is quiet, so that a
    // short beep is not run through in a burst.
    bool speaker_heard = false;

    // A port whose reads change only with device events (a UART's line status):
    // a read that finds what the one before it found, with nothing in between,
    // lets machine time jump to the next event (see in()).
    void mark_status_port(uint16_t port) { status_ports_[port] = true; }

private:
    void call_native(far_ptr target, uint32_t stub, regs& r);
    [[gnu::noinline]] void call_program(const code_registry::slot& s, regs& r);
    [[noreturn, gnu::cold, gnu::noinline]] void jumped_nowhere(far_ptr target);
    // Runs the events due up to t and lets machine time reach it. Called at every
    // interrupt point, so the common "nothing due" is inline.
    void run_events_until(nanoseconds t) {
        if (events.due(t)) run_due_events(t);
        if (t > now_) now_ = t;
    }
    void run_due_events(nanoseconds t);
    // Machine time passes for the CPU's own access (port I/O): not an activity.
    void pass(nanoseconds ns) {
        sync_with_host();
        run_events_until(now_ + ns);
        deliver_irqs();
    }
    // Takes the interrupts the PIC holds while IF is set; true when one was taken.
    // Checked at every interrupt point, so the common "nothing pending" is inline.
    bool deliver_irqs() { return if_ && pic.pending() >= 0 && take_irqs(); }
    bool take_irqs();
    // Virtual time has no host clock to keep up with: the common case is inline.
    void sync_with_host() {
        if (mode_ == time_mode::real_time) sync_real_time();
    }
    void sync_real_time();
    void service_host();
    void service_lines();
    nanoseconds host_time() const;
    // Sleeps until host time reaches `until` (`never`: no time) or a watched
    // descriptor is readable (only the serial lines' with `lines_only`).
    static constexpr nanoseconds never = ~nanoseconds(0);
    void wait_host(nanoseconds until, bool lines_only);
    // How far a waiting real-time machine may sleep past its next event.
    nanoseconds allowed_lag() const;
    void poll_unchanged_status();

    cpu_model cpu_;
    time_mode mode_;
    nanoseconds now_ = 0;
    bool if_ = true;
    owner_id running_ = 0;
    uint16_t flags_ = 0x0202;
    std::vector<host_source> host_sources_;
    std::chrono::steady_clock::time_point host_start_;
    present_pacer pacer_;
    bool present_held_ = false;  // a present was held back by the pacer
    // Host input woke the machine and has not been served yet: no sleeping past events.
    bool input_waiting_ = false;
    // The machine slept past events nothing outside needed: they run one at a time
    // as the program's waits reach them, as in virtual time, until the machine is
    // back at the host clock (or further behind than `replay_limit_`).
    bool replaying_ = false;
    nanoseconds replay_limit_ = 0;
    std::vector<pollfd> fds_;  // wait_host's, kept to spare an allocation a wake-up
    std::vector<int> more_fds_;
    // What the last wait saw of each host source, for the ones served only when
    // readable: `seen` until they are next served (else they are looked at then).
    struct source_state {
        size_t first = 0, count = 0;  // its descriptors in fds_
        bool seen = false, readable = false;
    };
    std::vector<source_state> source_states_;
    // Whether a source served only when readable is to be served now.
    bool wants_service(size_t i);
    nanoseconds lines_served_ = 0;
    bool has_lines_ = false;

    // Counts everything a program could see or do between two port reads: other
    // port accesses, interrupts, events, waits. Two status reads with the same
    // count and value around nothing else are a polling loop.
    uint64_t activity_ = 0;
    struct last_read {
        uint16_t port = 0;
        uint8_t value = 0;
        uint64_t activity = ~uint64_t(0);
    } last_read_;
    std::vector<bool> status_ports_ = std::vector<bool>(0x10000);
};

}  // namespace pc
