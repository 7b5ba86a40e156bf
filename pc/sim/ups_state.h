#pragma once
// What a simulated UPS measures and does, apart from its command line: mains and
// the inverter, the battery's runtime (falling a minute a minute on battery,
// recovering on mains), the alarm word, the readings, its own clock running in
// machine time, and the output that its OFF command switches.
#include <cstdint>
#include <ctime>
#include <string>

#include "pc/machine/machine.h"

namespace pc::sim {

// Alarm word bit the UPS sets by itself while the runtime left is low (both types).
constexpr uint16_t low_runtime_alarm = 0x0800;
constexpr int low_runtime_minutes = 5;

class ups_state {
public:
    // `name` ("COM1 UPS") marks its events in the trace.
    ups_state(machine& m, std::string name, std::time_t clock_at_boot);
    ~ups_state();
    ups_state(const ups_state&) = delete;
    ups_state& operator=(const ups_state&) = delete;

    // ---- set by scenarios ----
    void set_mains(bool on);
    void set_runtime(int minutes);
    void set_alarm_bits(uint16_t bits) { alarm_bits_ = bits; }
    void set_temperature(int celsius) { temperature_ = celsius; }
    void set_load(int percent) { load_ = percent; }
    void set_volts_in(int v) { volts_in_ = v; }
    void set_volts_out(int v) { volts_out_ = v; }
    void set_battery_tenths(int tenths) { battery_tenths_ = tenths; }

    // ---- the readings now ----
    bool mains() const { return mains_; }
    bool output_on() const { return output_on_; }
    // On battery with the output on.
    bool inverter_on() const { return !mains_ && output_on_; }
    int runtime() const;
    int runtime_capacity() const { return capacity_; }
    uint16_t alarm_word() const;
    int temperature() const { return temperature_; }
    int load() const { return output_on_ ? load_ : 0; }
    int volts_in() const { return volts_in_; }
    int volts_out() const { return output_on_ ? volts_out_ : 0; }
    int battery_tenths() const { return battery_tenths_; }

    // ---- the UPS's clock ----
    std::tm clock() const;
    // False when the date or time does not exist; seconds restart at 0 on a time set.
    bool set_date(int month, int day);
    bool set_time(int hour, int minute);

    // ---- the output ----
    // Off `seconds` from now; with `restart`, on again when mains is (or comes) back.
    void schedule_off(uint32_t seconds, bool restart);
    // On at once; a pending OFF is cancelled.
    void switch_on();
    bool off_pending() const { return off_event_ != 0; }
    // Whole seconds until a pending OFF switches the output off (rounded up); -1
    // with none pending.
    int off_seconds_left() const;
    // After an OFF with its restart option or an empty battery: on again with mains.
    bool restarts_on_mains() const { return !output_on_ && restart_on_mains_; }

private:
    void plan_exhaustion();
    void output_off(bool restart);
    void plan_restart();
    void cancel(event_id& e);
    void note(const std::string& what);

    machine& m_;
    std::string name_;
    bool mains_ = true, output_on_ = true, restart_on_mains_ = false;
    int runtime_at_ = 45, capacity_ = 45;
    nanoseconds runtime_since_ = 0;
    uint16_t alarm_bits_ = 0;
    int temperature_ = 31, load_ = 45, volts_in_ = 230, volts_out_ = 230, battery_tenths_ = 272;
    std::time_t clock_at_;
    nanoseconds clock_since_ = 0;
    event_id off_event_ = 0, exhaustion_event_ = 0, restart_event_ = 0;
    nanoseconds off_at_ = 0;
};

}  // namespace pc::sim
