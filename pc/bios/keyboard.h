#pragma once
// The BIOS keyboard buffer at 0040:001E: the INT 09h handler puts the key words it
// is handed into it, INT 16h and DOS take them out. Its head, tail and bounds are
// words of the data area, so a program that stuffs keys into it is typed into
// whatever reads the keyboard.
#include <cstdint>

#include "pc/machine/machine.h"

namespace pc {

class keyboard_buffer {
public:
    explicit keyboard_buffer(machine& m) : m_(m) {}

    bool buffer_full() const;
    bool buffer_put(uint16_t key_word);
    bool buffer_get(uint16_t& key_word, bool remove);
    void buffer_clear();

private:
    uint16_t next(uint16_t offset) const;

    machine& m_;
};

}  // namespace pc
