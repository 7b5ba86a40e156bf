/*
 * A press queues a key word and arms an event that raises the IRQ. The handler must read the port
 * before take(), which removes the key and arms the next event if more wait.
 */
#include "pc/devices/keyboard_controller.h"

namespace pc::devices {

// Keys arrive no faster than a keyboard's controller hands them over.
constexpr nanoseconds key_interval = ns_per_ms;

keyboard_controller::keyboard_controller(machine& m) : m_(m) { m_.ports.attach(data_port, 1, this); }

keyboard_controller::~keyboard_controller() {
    // The pending event's callback captures this object, so it must not outlive it.
    if (irq_event_) m_.events.cancel(irq_event_);
    m_.ports.detach(data_port, 1);
}

void keyboard_controller::press(uint16_t key_word) {
    queue_.push_back(key_word);
    if (!irq_event_) schedule_irq(0);
}

void keyboard_controller::schedule_irq(nanoseconds delay) {
    irq_event_ = m_.events.schedule(m_.now() + delay, [this] {
        irq_event_ = 0;
        if (!queue_.empty()) m_.pic.raise(irq);
    });
}

uint16_t keyboard_controller::take() {
    if (queue_.empty()) return no_key;
    uint16_t w = queue_.front();
    queue_.pop_front();
    if (!queue_.empty()) schedule_irq(key_interval);
    return w;
}

uint8_t keyboard_controller::port_in(uint16_t) {
    // Reading leaves the key queued; an empty queue repeats the last code read.
    return queue_.empty() ? last_scan_ : (last_scan_ = uint8_t(queue_.front() >> 8));
}

}  // namespace pc::devices
