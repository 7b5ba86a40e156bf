#include "pc/machine/machine.h"

#include <poll.h>

#include <algorithm>
#include <cstdio>

namespace pc {

constexpr nanoseconds port_cost = ns_per_us;
constexpr auto present_interval = std::chrono::milliseconds(16);

machine::machine(cpu_model cpu, time_mode mode)
    : cpu_(cpu), mode_(mode), host_start_(std::chrono::steady_clock::now()) {
    ports.attach(0x20, 2, &pic);
    ports.attach(0x40, 4, &timer);
    ports.attach(0x61, 1, &timer);
    timer.start();
}

void machine::enable() {
    if_ = true;
    interrupt_point();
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

namespace {
// Restores the interrupt flag of the interrupted code when a handler returns,
// whichever way it returns.
struct saved_if {
    bool& flag;
    bool was;
    ~saved_if() { flag = was; }
};
}  // namespace

void machine::interrupt(uint8_t vec, regs& r) {
    saved_if keep{if_, if_};
    if_ = false;
    call_far(get_vector(vec), r);
}

void machine::call_far(far_ptr target, regs& r) {
    if (mem.read8(target) == iret_opcode) return;
    std::shared_ptr<const native_handler> fn = code.find(target);
    if (!fn) {
        char what[96];
        std::snprintf(what, sizeof what, "the CPU jumped to %04X:%04X, where there is no code", target.seg,
                      target.off);
        stop(99, what);
    }
    owner_id owner = code.owner_at(target);
    auto it = std::find_if(call_depth_.begin(), call_depth_.end(), [&](auto& e) { return e.first == owner; });
    if (it == call_depth_.end()) {
        call_depth_.emplace_back(owner, 0);
        it = call_depth_.end() - 1;
    }
    ++it->second;
    struct leave {
        machine& m;
        owner_id o;
        ~leave() {
            for (auto& e : m.call_depth_)
                if (e.first == o) --e.second;
        }
    } on_return{*this, owner};
    running_as as{*this, owner ? owner : running_};
    (*fn)(r);
}

int machine::calls_into(owner_id owner) const {
    for (auto& e : call_depth_)
        if (e.first == owner) return e.second;
    return 0;
}

uint8_t machine::in(uint16_t port) {
    uint8_t v = ports.in(port);
    consume(port_cost);
    return v;
}

void machine::out(uint16_t port, uint8_t value) {
    ports.out(port, value);
    consume(port_cost);
}

void machine::cpu_delay(uint32_t iterations) {
    // One round of a LOOP-based delay: about 17 clocks at 4.77 MHz, 8 at 12 MHz,
    // 11 at 33 MHz.
    nanoseconds per = cpu_ == cpu_model::i8086 ? 3560 : cpu_ == cpu_model::i286 ? 670 : 330;
    consume(nanoseconds(iterations) * per);
}

void machine::run_events_until(nanoseconds t) {
    nanoseconds at;
    std::function<void()> fn;
    while (events.pop_due(t, at, fn)) {
        if (at > now_) now_ = at;
        fn();
        deliver_irqs();
    }
    if (t > now_) now_ = t;
}

bool machine::deliver_irqs() {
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
    sync_with_host();
    run_events_until(now_ + ns);
    deliver_irqs();
}

void machine::interrupt_point() {
    sync_with_host();
    run_events_until(now_);
    deliver_irqs();
}

void machine::sync_with_host() {
    if (mode_ != time_mode::real_time) return;
    auto host = nanoseconds(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now() - host_start_)
                                .count());
    if (host > now_) run_events_until(host);
}

void machine::service_host() {
    for (size_t i = 0; i < host_sources_.size(); ++i) host_sources_[i].service();
    if (!present) return;
    if (mode_ == time_mode::real_time) {
        auto t = std::chrono::steady_clock::now();
        if (t - last_present_ < present_interval) return;
        last_present_ = t;
    }
    present();
}

void machine::wait_host(nanoseconds until) {
    auto host_now = nanoseconds(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - host_start_)
            .count());
    if (until <= host_now) return;
    nanoseconds wait = std::min<nanoseconds>(until - host_now, nanoseconds(16) * ns_per_ms);
    std::vector<pollfd> fds;
    for (auto& s : host_sources_)
        if (s.fd >= 0) fds.push_back(pollfd{s.fd, POLLIN, 0});
    int ms = int((wait + ns_per_ms - 1) / ns_per_ms);
    ::poll(fds.data(), fds.size(), ms);
}

void machine::relax() {
    sync_with_host();
    run_events_until(now_);
    if (deliver_irqs()) return;
    service_host();
    if (deliver_irqs()) return;
    if (!if_ && !events.has_work())
        stop(98, "the CPU waits with interrupts disabled and nothing is scheduled to wake it");
    if (events.empty()) stop(98, "the CPU waits and nothing is scheduled");
    nanoseconds next = events.next_time();
    if (mode_ == time_mode::real_time) {
        wait_host(next);
        sync_with_host();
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
