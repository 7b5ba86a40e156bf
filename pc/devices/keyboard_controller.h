#pragma once
// The keyboard and its controller: key presses from a frontend or a script queue
// up and are handed over one IRQ 1 at a time, no faster than a keyboard sends
// them; port 60h shows the scan code of the key being handed over. A key arrives
// as the BIOS key word it makes (scan code and character): the translation a BIOS
// does from scan codes is done by whoever presses the key.
#include <cstdint>
#include <deque>

#include "pc/machine/machine.h"

namespace pc::devices {

class keyboard_controller : public port_device {
public:
    static constexpr int irq = 1;
    static constexpr uint16_t data_port = 0x60;
    // What take() gives when no key is being handed over.
    static constexpr uint16_t no_key = 0xFFFF;

    explicit keyboard_controller(machine& m);
    ~keyboard_controller() override;
    keyboard_controller(const keyboard_controller&) = delete;
    keyboard_controller& operator=(const keyboard_controller&) = delete;

    void press(uint16_t key_word);
    // The key word whose IRQ is being handled; the next key follows a while later.
    uint16_t take();
    bool queued() const { return !queue_.empty(); }

    uint8_t port_in(uint16_t port) override;
    void port_out(uint16_t, uint8_t) override {}

private:
    void schedule_irq(nanoseconds delay);

    machine& m_;
    std::deque<uint16_t> queue_;
    event_id irq_event_ = 0;
    uint8_t last_scan_ = 0;
};

}  // namespace pc::devices
