#include "pc/sim/ups_state.h"

#include <algorithm>

namespace pc::sim {

namespace {
constexpr nanoseconds minute = 60 * ns_per_s;
// Charging is slower than discharging: a minute of runtime back every three on mains.
constexpr nanoseconds recharge_per_minute = 3 * minute;
// With the restart option and mains there when the output goes off, the load is
// cut for this long.
constexpr nanoseconds restart_delay = 10 * ns_per_s;
}  // namespace

ups_state::ups_state(machine& m, std::string name, std::time_t clock_at_boot)
    : m_(m), name_(std::move(name)), clock_at_(clock_at_boot) {
    runtime_since_ = clock_since_ = m_.now();
}

ups_state::~ups_state() {
    cancel(off_event_);
    cancel(exhaustion_event_);
    cancel(restart_event_);
}

void ups_state::cancel(event_id& e) {
    if (e) m_.events.cancel(e);
    e = 0;
}

void ups_state::note(const std::string& what) { m_.log.event(m_.now(), name_, what); }

int ups_state::runtime() const {
    nanoseconds elapsed = m_.now() - runtime_since_;
    if (!mains_) return std::max<int64_t>(0, int64_t(runtime_at_) - int64_t(elapsed / minute));
    return int(std::min<int64_t>(capacity_, int64_t(runtime_at_) + int64_t(elapsed / recharge_per_minute)));
}

uint16_t ups_state::alarm_word() const {
    return uint16_t(alarm_bits_ | (runtime() <= low_runtime_minutes ? low_runtime_alarm : 0));
}

void ups_state::set_mains(bool on) {
    if (on == mains_) return;
    // The count of minutes starts afresh from what is left now.
    runtime_at_ = runtime();
    runtime_since_ = m_.now();
    mains_ = on;
    note(on ? "mains on" : "mains off");
    plan_exhaustion();
    if (on && !output_on_ && restart_on_mains_) switch_on();
    if (!on) cancel(restart_event_);
}

void ups_state::set_runtime(int minutes) {
    runtime_at_ = std::max(0, minutes);
    capacity_ = std::max(capacity_, runtime_at_);
    runtime_since_ = m_.now();
    plan_exhaustion();
}

void ups_state::plan_exhaustion() {
    cancel(exhaustion_event_);
    if (mains_ || !output_on_) return;
    nanoseconds at = runtime_since_ + nanoseconds(runtime_at_) * minute;
    exhaustion_event_ = m_.events.schedule(std::max(at, m_.now()), [this] {
        exhaustion_event_ = 0;
        note("battery exhausted");
        output_off(true);
    }, true);
}

int ups_state::off_seconds_left() const {
    if (!off_event_) return -1;
    nanoseconds left = off_at_ > m_.now() ? off_at_ - m_.now() : 0;
    return int((left + ns_per_s - 1) / ns_per_s);
}

void ups_state::schedule_off(uint32_t seconds, bool restart) {
    cancel(off_event_);
    off_at_ = m_.now() + nanoseconds(seconds) * ns_per_s;
    off_event_ = m_.events.schedule(off_at_, [this, restart] {
        off_event_ = 0;
        output_off(restart);
    }, true);
}

void ups_state::output_off(bool restart) {
    cancel(exhaustion_event_);
    restart_on_mains_ = restart;
    if (output_on_) {
        output_on_ = false;
        note("output off");
    }
    if (restart && mains_) plan_restart();
}

void ups_state::plan_restart() {
    cancel(restart_event_);
    restart_event_ = m_.events.schedule(m_.now() + restart_delay, [this] {
        restart_event_ = 0;
        if (mains_) switch_on();
    }, true);
}

void ups_state::switch_on() {
    cancel(off_event_);
    cancel(restart_event_);
    restart_on_mains_ = false;
    if (!output_on_) {
        output_on_ = true;
        note("output on");
    }
    plan_exhaustion();
}

std::tm ups_state::clock() const {
    std::time_t t = clock_at_ + std::time_t((m_.now() - clock_since_) / ns_per_s);
    std::tm out{};
    gmtime_r(&t, &out);
    return out;
}

namespace {
bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
int days_in(int month, int year) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap(year) ? 29 : days[month - 1];
}
}  // namespace

bool ups_state::set_date(int month, int day) {
    std::tm t = clock();
    if (month < 1 || month > 12 || day < 1 || day > days_in(month, t.tm_year + 1900)) return false;
    // Keep the seconds already counted in this one.
    nanoseconds part = (m_.now() - clock_since_) % ns_per_s;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    clock_at_ = timegm(&t);
    clock_since_ = m_.now() - part;
    return true;
}

bool ups_state::set_time(int hour, int minute_of_hour) {
    if (hour < 0 || hour > 23 || minute_of_hour < 0 || minute_of_hour > 59) return false;
    std::tm t = clock();
    t.tm_hour = hour;
    t.tm_min = minute_of_hour;
    t.tm_sec = 0;
    clock_at_ = timegm(&t);
    clock_since_ = m_.now();
    return true;
}

}  // namespace pc::sim
