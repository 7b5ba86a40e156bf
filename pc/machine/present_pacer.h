#pragma once
// When a real-time PC shows its screen on the host. A picture that follows host
// input (a key, a control line) is shown at once, so typing is never held back by
// the frame before it; a program that redraws on its own is shown at most once a
// frame (~60 times a second). Times are host nanoseconds since the machine started.
#include <algorithm>

#include "pc/machine/event_queue.h"

namespace pc {

class present_pacer {
public:
    static constexpr nanoseconds frame = 16 * ns_per_ms;
    // Pictures that follow input come at most this often: a stream of input (a held
    // key, a moving mouse) cannot make the host redraw without pause.
    static constexpr nanoseconds after_input = ns_per_ms;
    // A screen that changed at most once in the last second (a clock, the monitor's
    // readings, a message) is quiet when nobody typed for as long: a waiting machine
    // may then sleep past a few timer ticks (whose work changes nothing on it,
    // mostly) and run them on waking, instead of waking the host for each; a change
    // is then shown up to this late. Input ends the sleep; a screen that moves more
    // often than that (an animation) keeps to the frame.
    static constexpr nanoseconds quiet_after = ns_per_s;
    static constexpr nanoseconds quiet_lag = 250 * ns_per_ms;
    // Nobody has typed for a while: the PC is left alone, and a waiting machine
    // wakes the host about once a second (a wake-up costs the host more than the
    // ticks it runs). A key ends that at once.
    static constexpr nanoseconds still_after = 10 * ns_per_s;
    static constexpr nanoseconds still_lag = ns_per_s;

    // Host input came in at `host_now`: the next picture it causes should not wait
    // for the frame.
    void input(nanoseconds host_now) {
        input_ = true;
        input_seen_ = true;
        last_input_ = host_now;
    }
    // May a picture be drawn at `host_now`?
    bool may_present(nanoseconds host_now) const { return host_now >= due(); }
    // A picture was drawn at `host_now` (the input before it has been shown).
    void drawn(nanoseconds host_now) {
        two_drawn_ = drawn_once_;
        before_last_ = last_;
        last_ = host_now;
        drawn_once_ = true;
        input_ = false;
    }
    // How far behind the host clock a waiting machine may fall: a frame, or more
    // while the screen is quiet and nobody typed for a second (input that does not
    // show at once, a lone Esc the terminal is still deciding on, is served soon).
    nanoseconds allowed_lag(nanoseconds host_now) const {
        bool typed = input_seen_ && host_now < last_input_ + quiet_after;
        bool moving = two_drawn_ && host_now < before_last_ + quiet_after;
        return typed || moving ? frame : idle_lag(host_now);
    }
    // The same with no screen to show (headless): a quarter of a second while
    // someone drives the PC (control lines), a second once it is left alone.
    nanoseconds idle_lag(nanoseconds host_now) const {
        return input_seen_ && host_now < last_input_ + still_after ? quiet_lag : still_lag;
    }
    // The host time from which a picture may be drawn.
    nanoseconds due() const {
        if (!drawn_once_) return 0;
        return last_ + (input_ ? after_input : frame);
    }

private:
    nanoseconds last_ = 0;
    nanoseconds before_last_ = 0;  // the picture before the last one
    nanoseconds last_input_ = 0;
    bool drawn_once_ = false;
    bool two_drawn_ = false;
    bool input_seen_ = false;
    bool input_ = false;
};

}  // namespace pc
