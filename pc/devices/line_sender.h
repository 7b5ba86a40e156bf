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

    machine& m_;
    deliver_fn deliver_;
    std::deque<pending> queue_;
    event_id on_line_ = 0;  // the event that ends the character on the line
};

}  // namespace pc::devices
