#pragma once
// The keyboard as the BIOS sees it: keys from a frontend or a script arrive one
// IRQ1 at a time; the INT 09h handler puts their key words into the buffer at
// 0040:001E. Port 60h shows the scan code of the key being delivered.
#include <cstdint>
#include <deque>

#include "pc/machine/machine.h"

namespace pc {

class keyboard : public port_device {
public:
    explicit keyboard(machine& m);

    // A key press (a BIOS key word; key_ctrl_break for Ctrl-Break).
    void press(uint16_t key_word);
    // The key word whose IRQ is being handled.
    uint16_t take();
    bool queued() const { return !queue_.empty(); }

    // The BIOS buffer (0040:001A..003D).
    int buffered() const;
    bool buffer_full() const;
    bool buffer_put(uint16_t key_word);
    bool buffer_get(uint16_t& key_word, bool remove);
    void buffer_clear();

    uint8_t port_in(uint16_t port) override;
    void port_out(uint16_t, uint8_t) override {}

private:
    void schedule_irq(nanoseconds delay);

    machine& m_;
    std::deque<uint16_t> queue_;
    bool irq_scheduled_ = false;
    uint8_t last_scan_ = 0;
};

}  // namespace pc
