// The hooks and the job scheduler: one job at a time, started from the timer
// tick when DOS may be called, else from DOS's idle call.
#include "resident/resident.h"

namespace gwlog {

void resident::install_hooks() {
    crt::regs r;
    r.ah = 0x34;
    crt::intdos(&r, &r);
    in_dos_flag_ = pc::far_ptr{r.es, r.bx};
    critical_flag_ = pc::far_ptr{r.es, uint16_t(r.bx - 1)};

    timer_handler_ = crt::interrupt_handler([this](crt::regs& rr) { timer_hook(rr); });
    idle_handler_ = crt::interrupt_handler([this](crt::regs& rr) { idle_hook(rr); });
    mux_handler_ = crt::interrupt_handler([this](crt::regs& rr) { tsr_control(rr); });
    disk_handler_ = crt::interrupt_handler([this](crt::regs& rr) { disk_hook(rr); });
    // While a job runs: Ctrl-Break and Ctrl-C do nothing, a critical error fails the call.
    // (quiet_handler_ and fail_handler_ were made for the start-up's guard.)
    old_1c_ = crt::getvect(0x1C);
    crt::setvect(0x1C, timer_handler_);
    old_28_ = crt::getvect(0x28);
    crt::setvect(0x28, idle_handler_);
    old_2f_ = crt::getvect(0x2F);
    crt::setvect(0x2F, mux_handler_);
    old_13_ = crt::getvect(0x13);
    crt::setvect(0x13, disk_handler_);
}

void resident::timer_hook(crt::regs& r) {
    // A tick that dispatches ends here: the handlers behind this one do not see it.
    if (--period_countdown_ == 0) {
        period_flag_ = 1;
        period_countdown_ = 182;
        try_dispatch();
        return;
    }
    if (job_countdown_) {
        job_countdown_ = uint16_t(job_countdown_ - 1);
        if (job_countdown_ == 0) {
            try_dispatch();
            return;
        }
    }
    if (!busy_ && link_.rx_count() && !shutdown_started_) {
        try_dispatch();
        return;
    }
    if (pending_) try_dispatch();
    crt::chain_intr(old_1c_, r);
}

void resident::try_dispatch() {
    if (crt::peekb(in_dos_flag_.seg, in_dos_flag_.off) || crt::peekb(critical_flag_.seg, critical_flag_.off) ||
        (needs_disk_ && disk_busy_)) {
        pending_ = 1;
        return;
    }
    pending_ = 0;
    run_job();
}

void resident::idle_hook(crt::regs& r) {
    if (pending_) {
        pending_ = 0;
        run_job();
    }
    crt::chain_intr(old_28_, r);
}

void resident::disk_hook(crt::regs& r) {
    disk_busy_ = 1;
    crt::chain_intr(old_13_, r);
    disk_busy_ = 0;
    crt::enable();
}

void resident::run_job() {
    // Timer and serial interrupts keep coming while the job runs.
    crt::outportb(0x20, 0x20);
    crt::enable();
    if (suspended_ || in_job_) return;
    in_job_ = 1;
    // This PC's handlers run on the host's stack, so the job needs no stack of
    // its own; it runs with the foreground's PSP, as on DOS.
    job_dispatcher();
    in_job_ = 0;
}

void resident::job_dispatcher() {
    if (unload_requested_) {
        remove_monitor();
        return;
    }
    pc::far_ptr old_1b = crt::getvect(0x1B), old_23 = crt::getvect(0x23), old_24 = crt::getvect(0x24);
    crt::setvect(0x1B, quiet_handler_);
    crt::setvect(0x23, quiet_handler_);
    crt::setvect(0x24, fail_handler_);
    crt::regs r;
    r.ax = 0x3300;
    crt::intdos(&r, &r);
    uint8_t break_state = r.dl;
    r.ax = 0x3301;
    r.dl = 0;
    crt::intdos(&r, &r);

    (this->*current_job_)();

    crt::setvect(0x1B, old_1b);
    crt::setvect(0x23, old_23);
    crt::setvect(0x24, old_24);
    r.ax = 0x3301;
    r.dl = break_state;
    crt::intdos(&r, &r);
}

void resident::schedule(job next, uint16_t ticks) {
    current_job_ = next;
    job_countdown_ = ticks;
    if (next == &resident::record_job) needs_disk_ = 1;
}

}  // namespace gwlog
