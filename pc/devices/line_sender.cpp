#include "pc/devices/line_sender.h"

namespace pc::devices {

void line_sender::send(uint8_t byte, const line_format& f) {
    queue_.push_back({byte, f});
    if (!on_line_) start_next();
}

void line_sender::send(std::string_view bytes, const line_format& f) {
    for (char c : bytes) send(uint8_t(c), f);
}

void line_sender::clear() {
    if (on_line_) m_.events.cancel(on_line_);
    on_line_ = 0;
    queue_.clear();
}

void line_sender::start_next() {
    if (queue_.empty()) return;
    // A program may wait for this character with interrupts off: not an idle event.
    on_line_ = m_.events.schedule(m_.now() + char_time(queue_.front().format), [this] {
        on_line_ = 0;
        pending p = queue_.front();
        queue_.pop_front();
        start_next();
        deliver_(p.byte, p.format);
    });
}

}  // namespace pc::devices
