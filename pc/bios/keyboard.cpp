/*
 * Runs the ring of key words in the BIOS data area, reading its pointers from PC memory at each
 * call. One slot stays unused, so that head equal to tail can only mean empty.
 */
#include "pc/bios/keyboard.h"

#include "pc/bios/bda.h"

namespace pc {

namespace {
uint32_t kbd_bda_addr(uint16_t off) { return bda::base + off; }
}  // namespace

uint16_t keyboard_buffer::next(uint16_t offset) const {
    // Offsets step by 2, and the end bound is exclusive: reaching it wraps to the start.
    uint16_t n = uint16_t(offset + 2);
    if (n >= m_.mem.read16(kbd_bda_addr(bda::kbd_buffer_end_ptr))) n = m_.mem.read16(kbd_bda_addr(bda::kbd_buffer_start_ptr));
    return n;
}

bool keyboard_buffer::buffer_full() const {
    return next(m_.mem.read16(kbd_bda_addr(bda::kbd_tail))) == m_.mem.read16(kbd_bda_addr(bda::kbd_head));
}

bool keyboard_buffer::buffer_put(uint16_t key_word) {
    // A full buffer refuses the new key and keeps the old ones.
    if (buffer_full()) return false;
    uint16_t tail = m_.mem.read16(kbd_bda_addr(bda::kbd_tail));
    m_.mem.write16(kbd_bda_addr(tail), key_word);
    m_.mem.write16(kbd_bda_addr(bda::kbd_tail), next(tail));
    return true;
}

bool keyboard_buffer::buffer_get(uint16_t& key_word, bool remove) {
    uint16_t head = m_.mem.read16(kbd_bda_addr(bda::kbd_head));
    if (head == m_.mem.read16(kbd_bda_addr(bda::kbd_tail))) return false;
    key_word = m_.mem.read16(kbd_bda_addr(head));
    if (remove) m_.mem.write16(kbd_bda_addr(bda::kbd_head), next(head));
    return true;
}

// Only the head moves; the words stay in memory.
void keyboard_buffer::buffer_clear() {
    m_.mem.write16(kbd_bda_addr(bda::kbd_head), m_.mem.read16(kbd_bda_addr(bda::kbd_tail)));
}

}  // namespace pc
