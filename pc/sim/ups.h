#pragma once
// A simulated TORVALE UPS on the far end of a serial cable, at 1200 baud, 8 data
// bits, no parity, 1 stop bit. It takes one command line at a time: a type-0 UPS
// echoes everything and prompts, a type-1 UPS echoes only after "E1"; answers
// start a turnaround after the CR and leave at the line rate. Faults: the cable
// pulled, line noise, the "D 16" variant without "%", a slow answer.
#include <deque>
#include <string>

#include "pc/devices/line.h"
#include "pc/devices/line_sender.h"
#include "pc/sim/noise.h"
#include "pc/sim/ups_commands.h"
#include "pc/sim/ups_state.h"

namespace pc::sim {

// From the CR of a command to the first character of its answer.
constexpr nanoseconds default_turnaround = 30 * ns_per_ms;

class ups : public devices::line_backend {
public:
    ups(machine& m, std::string name, std::time_t clock_at_boot, int type);

    void attach(devices::line_port* port) override;
    void transmit(uint8_t byte, const devices::line_format& sent_as) override;
    std::string describe() const override { return "UPS type " + std::to_string(type_); }

    ups_state& state() { return state_; }
    const ups_state& state() const { return state_; }
    int type() const { return type_; }
    const std::string& name() const { return name_; }

    // ---- faults and set-up, for scenarios ----
    // A new command interface; the line and any access start afresh.
    void set_type(int type);
    // A new party at the other end of the line (gwups's next client): what the one
    // before left is forgotten, a half-typed line, characters not yet taken, the
    // answers still going out, an open access code and the echo.
    void start_afresh();
    // Unplugged: nothing it sends arrives, nothing reaches it, its lines drop.
    void set_cable(bool plugged);
    bool cable() const { return cable_; }
    void set_noise(int percent) { noise_.set_percent(percent); }
    void set_d16_percent(bool has_percent) { options_.d16_has_percent = has_percent; }
    void set_turnaround(nanoseconds t) { turnaround_ = t; }

private:
    void take_waiting();
    void handle(uint8_t c);
    void finish_line();
    void echo(std::string_view text);
    void reply(std::string_view text);
    void show_lines();

    machine& m_;
    std::string name_;
    int type_;
    ups_state state_;
    ups_session session_;
    ups_options options_;
    devices::line_sender out_;
    line_noise noise_;
    bool cable_ = true;
    nanoseconds turnaround_ = default_turnaround;
    std::deque<uint8_t> inbox_;  // received, not yet taken by the command line
    std::string line_;
    bool executing_ = false;  // a command line waits for its turnaround
    event_id execute_event_ = 0;
};

}  // namespace pc::sim
