#pragma once
// The transmitting side of a far end: characters leave one after another, each
// taking its frame's time on the line, and reach the receiver when their stop bit
// is done.
#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>

#include "pc/devices/line.h"
#include "pc/machine/machine.h"

namespace pc::devices {

class line_sender {
public:
    using deliver_fn = std::function<void(uint8_t byte, const line_format& sent_as)>;
    line_sender(machine& m, deliver_fn deliver) : m_(m), deliver_(std::move(deliver)) {}
    ~line_sender() { clear(); }
    line_sender(const line_sender&) = delete;
    line_sender& operator=(const line_sender&) = delete;

    void send(uint8_t byte, const line_format& f = sim_format);
    void send(std::string_view bytes, const line_format& f = sim_format);
    // Drops what waits and the character on the line (the cable was pulled).
    void clear();
    // Characters not yet delivered, the one on the line included.
    size_t waiting() const { return queue_.size(); }

private:
    struct pending {
        uint8_t byte;
        line_format format;
    };
    void start_next();
    // A character's time on the line. A reply goes out framed alike throughout, so
    // the time (a division) is worked out again only when the frame changes.
    nanoseconds char_time(const line_format& f) {
        if (!char_time_ || !(f == timed_format_)) {
            timed_format_ = f;
            char_time_ = f.char_time();
        }
        return char_time_;
    }

    machine& m_;
    deliver_fn deliver_;
    std::deque<pending> queue_;
    line_format timed_format_;
    nanoseconds char_time_ = 0;  // for timed_format_; 0: not worked out yet
    event_id on_line_ = 0;       // the event that ends the character on the line
};

}  // namespace pc::devices
