#include "pc/bios/keyboard.h"

#include "pc/bios/bda.h"

namespace pc {

// Keys arrive no faster than a keyboard's controller hands them over.
constexpr nanoseconds key_interval = ns_per_ms;

keyboard::keyboard(machine& m) : m_(m) {
    m_.ports.attach(0x60, 1, this);
}

void keyboard::press(uint16_t key_word) {
    queue_.push_back(key_word);
    if (!irq_scheduled_) schedule_irq(0);
}

void keyboard::schedule_irq(nanoseconds delay) {
    irq_scheduled_ = true;
    m_.events.schedule(m_.now() + delay, [this] {
        irq_scheduled_ = false;
        if (!queue_.empty()) m_.pic.raise(1);
    });
}

uint16_t keyboard::take() {
    if (queue_.empty()) return 0xFFFF;
    uint16_t w = queue_.front();
    queue_.pop_front();
    if (!queue_.empty()) schedule_irq(key_interval);
    return w;
}

uint8_t keyboard::port_in(uint16_t) {
    return queue_.empty() ? last_scan_ : (last_scan_ = uint8_t(queue_.front() >> 8));
}

namespace {
uint32_t bda_addr(uint16_t off) { return bda::base + off; }
}  // namespace

int keyboard::buffered() const {
    uint16_t head = m_.mem.read16(bda_addr(bda::kbd_head));
    uint16_t tail = m_.mem.read16(bda_addr(bda::kbd_tail));
    uint16_t start = m_.mem.read16(bda_addr(bda::kbd_buffer_start_ptr));
    uint16_t end = m_.mem.read16(bda_addr(bda::kbd_buffer_end_ptr));
    int n = (int(tail) - int(head)) / 2;
    if (n < 0) n += (end - start) / 2;
    return n;
}

bool keyboard::buffer_full() const {
    uint16_t tail = m_.mem.read16(bda_addr(bda::kbd_tail));
    uint16_t next = uint16_t(tail + 2);
    if (next >= m_.mem.read16(bda_addr(bda::kbd_buffer_end_ptr)))
        next = m_.mem.read16(bda_addr(bda::kbd_buffer_start_ptr));
    return next == m_.mem.read16(bda_addr(bda::kbd_head));
}

bool keyboard::buffer_put(uint16_t key_word) {
    if (buffer_full()) return false;
    uint16_t tail = m_.mem.read16(bda_addr(bda::kbd_tail));
    m_.mem.write16(bda_addr(tail), key_word);
    uint16_t next = uint16_t(tail + 2);
    if (next >= m_.mem.read16(bda_addr(bda::kbd_buffer_end_ptr)))
        next = m_.mem.read16(bda_addr(bda::kbd_buffer_start_ptr));
    m_.mem.write16(bda_addr(bda::kbd_tail), next);
    return true;
}

bool keyboard::buffer_get(uint16_t& key_word, bool remove) {
    uint16_t head = m_.mem.read16(bda_addr(bda::kbd_head));
    if (head == m_.mem.read16(bda_addr(bda::kbd_tail))) return false;
    key_word = m_.mem.read16(bda_addr(head));
    if (remove) {
        uint16_t next = uint16_t(head + 2);
        if (next >= m_.mem.read16(bda_addr(bda::kbd_buffer_end_ptr)))
            next = m_.mem.read16(bda_addr(bda::kbd_buffer_start_ptr));
        m_.mem.write16(bda_addr(bda::kbd_head), next);
    }
    return true;
}

void keyboard::buffer_clear() {
    m_.mem.write16(bda_addr(bda::kbd_head), m_.mem.read16(bda_addr(bda::kbd_tail)));
}

}  // namespace pc
