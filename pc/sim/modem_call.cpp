// A call: dialling and what the phone book makes of it, the connection, and
// the way back to command mode with "+++".
#include <cctype>

#include "pc/sim/modem.h"

namespace pc::sim {

namespace {
// The far modem answers on the second ring and the carriers agree.
constexpr nanoseconds answer_time = 8 * ns_per_s;
// Busy tone cadences heard before the modem calls the line busy.
constexpr nanoseconds busy_detect_time = 3 * ns_per_s;
constexpr nanoseconds pulse_time = 100 * ns_per_ms, interdigit_time = 750 * ns_per_ms;
}  // namespace

void modem::dial(const std::string& dial_string) {
    bool tone = true;
    std::string number;
    nanoseconds dialing = 0;
    for (char c : dial_string) {
        if (c == 'T') tone = true;
        else if (c == 'P') tone = false;
        else if (c == ',') dialing += nanoseconds(s_[8]) * ns_per_s;
        else if (std::isdigit(uint8_t(c)) || c == '*' || c == '#') {
            number += c;
            int pulses = c == '0' ? 10 : std::isdigit(uint8_t(c)) ? c - '0' : 0;
            dialing += tone ? 2 * nanoseconds(s_[11]) * ns_per_ms : nanoseconds(pulses) * pulse_time + interdigit_time;
        }
    }
    auto it = book_.find(number);
    dial_outcome outcome = it == book_.end() ? dial_outcome::no_carrier : it->second.outcome;
    ups* far = it == book_.end() ? nullptr : it->second.far.get();
    note("dialing " + number + (tone ? " (tone)" : " (pulse)"));
    mode_ = mode::dialing;
    call_silent_ = outcome == dial_outcome::silent;

    nanoseconds now = m_.now();
    nanoseconds dial_tone_at = now + nanoseconds(s_[6]) * ns_per_s;
    nanoseconds carrier_deadline = now + nanoseconds(s_[7]) * ns_per_s;
    bool hears_dial_tone = x_level_ == 2 || x_level_ == 4, hears_busy = x_level_ >= 3;
    auto at = [&](nanoseconds t, int code) {
        call_event_ = m_.events.schedule(t, [this, code] {
            call_event_ = 0;
            end_call(code);
        });
    };
    nanoseconds dialed = dial_tone_at + dialing;
    switch (outcome) {
    case dial_outcome::silent:
        break;
    case dial_outcome::no_dialtone:
        // Without dial-tone detection the modem dials blind into a dead line.
        if (hears_dial_tone) at(dial_tone_at, result_no_dialtone);
        else at(carrier_deadline, result_no_carrier);
        break;
    case dial_outcome::busy:
        if (hears_busy && dialed + busy_detect_time <= carrier_deadline) at(dialed + busy_detect_time, result_busy);
        else at(carrier_deadline, result_no_carrier);
        break;
    case dial_outcome::no_carrier:
        at(carrier_deadline, result_no_carrier);
        break;
    case dial_outcome::ups_type0:
    case dial_outcome::ups_type1:
        if (dialed + answer_time > carrier_deadline) {
            at(carrier_deadline, result_no_carrier);
            break;
        }
        call_event_ = m_.events.schedule(dialed + answer_time, [this, far] {
            call_event_ = 0;
            connect(far);
        });
        break;
    }
}

void modem::connect(ups* far) {
    connected_ = far;
    mode_ = mode::online;
    last_from_pc_ = m_.now();
    plus_count_ = 0;
    note("connected");
    show_lines();
    result(x_level_ ? result_connect_1200 : result_connect);
}

void modem::hang_up() {
    cancel(call_event_);
    cancel(escape_event_);
    to_far_.clear();
    bool had_carrier = connected_ != nullptr;
    connected_ = nullptr;
    mode_ = mode::command;
    plus_count_ = 0;
    if (had_carrier) show_lines();
}

void modem::end_call(int code) {
    note(result_word(level_result(code)));
    hang_up();
    result(code);
}

void modem::online_char(uint8_t c) {
    nanoseconds now = m_.now(), guard = guard_time();
    if (c == s_[2] && s_[2] < 128) {
        // "+++" counts only after a silence of the guard time and with each "+"
        // within the guard time of the one before.
        if (plus_count_ == 0) plus_count_ = now - last_from_pc_ >= guard ? 1 : 0;
        else plus_count_ = now - last_plus_ <= guard && plus_count_ < 3 ? plus_count_ + 1 : 0;
        last_plus_ = now;
        cancel(escape_event_);
        if (plus_count_ == 3)
            escape_event_ = m_.events.schedule(now + guard, [this] {
                escape_event_ = 0;
                escape_check();
            });
    } else {
        plus_count_ = 0;
        cancel(escape_event_);
    }
    last_from_pc_ = now;
    to_far_.send(c);  // the escape characters go through too, as on a real line
}

void modem::escape_check() {
    if (plus_count_ != 3 || mode_ != mode::online) return;
    plus_count_ = 0;
    mode_ = mode::online_command;
    note("command mode");
    result(result_ok);
}

}  // namespace pc::sim
