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
    // A screen that has not changed for a while is quiet: a waiting machine may then
    // sleep past a timer tick or two (whose work changes nothing on it, mostly) and
    // run them on waking, instead of waking the host for each. Input ends the sleep.
    static constexpr nanoseconds quiet_after = ns_per_s;
    static constexpr nanoseconds quiet_lag = 120 * ns_per_ms;

    // Host input came in at `host_now`: the next picture it causes should not wait
    // for the frame.
    void input(nanoseconds host_now) {
        input_ = true;
        last_input_ = host_now;
    }
    // May a picture be drawn at `host_now`?
    bool may_present(nanoseconds host_now) const { return host_now >= due(); }
    // A picture was drawn at `host_now` (the input before it has been shown).
    void drawn(nanoseconds host_now) {
        last_ = host_now;
        drawn_once_ = true;
        input_ = false;
    }
    // How far behind the host clock a waiting machine may fall: a frame, or more
    // while the screen is quiet and nobody typed for as long (input that does not
    // show at once, a lone Esc the terminal is still deciding on, is served soon).
    nanoseconds allowed_lag(nanoseconds host_now) const {
        return host_now >= std::max(last_, last_input_) + quiet_after ? quiet_lag : frame;
    }
    // The host time from which a picture may be drawn.
    nanoseconds due() const {
        if (!drawn_once_) return 0;
        return last_ + (input_ ? after_input : frame);
    }

private:
    nanoseconds last_ = 0;
    nanoseconds last_input_ = 0;
    bool drawn_once_ = false;
    bool input_ = false;
};

}  // namespace pc
