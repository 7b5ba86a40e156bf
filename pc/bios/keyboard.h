#pragma once
// The BIOS keyboard buffer at 0040:001E: the INT 09h handler puts the key words it
// is handed into it, INT 16h and DOS take them out. Its head, tail and bounds are
// words of the data area, so a program that stuffs keys into it is typed into
// whatever reads the keyboard.
#include <cstdint>

#include "pc/bios/bda.h"
#include "pc/machine/machine.h"

namespace pc {

class keyboard_buffer {
public:
    explicit keyboard_buffer(machine& m) : m_(m) {}

    bool buffer_full() const;
    bool buffer_put(uint16_t key_word);
    bool buffer_get(uint16_t& key_word, bool remove);
    // A key waits: the head is not the tail. DOS asks at every turn of its wait,
    // so the two neighbouring words are read in one load.
    bool has_key() const {
        static_assert(bda::kbd_tail == bda::kbd_head + 2);
        uint32_t head_and_tail = m_.mem.read32(bda::base + bda::kbd_head);
        return uint16_t(head_and_tail) != uint16_t(head_and_tail >> 16);
    }
    void buffer_clear();

private:
    uint16_t next(uint16_t offset) const;

    machine& m_;
};

}  // namespace pc
