#pragma once
// The resident mouse driver on INT 33h, and the pointing device under it. Frontends and
// scripts report the pointer (screen pixels, 8x14 text cells) and the buttons
// held; each report interrupts on IRQ 5, where the driver counts presses and
// releases, moves the pointer and calls the program's event handler. The pointer
// is drawn by the frontend over the picture, never into video memory.
// Without install() there is no driver: INT 33h stays at the BIOS's IRET.
#include <array>
#include <cstdint>
#include <deque>

#include "pc/machine/machine.h"

namespace pc::drivers {

class mouse_driver {
public:
    static constexpr int irq = 5;
    static constexpr int buttons = 3;  // left, right, middle
    // Event bits as the handler gets them in AX (and the event mask selects).
    static constexpr uint16_t moved = 0x01;
    // Where the driver's interrupt entry points live.
    static constexpr far_ptr code_base{0xC800, 0x0000};

    explicit mouse_driver(machine& m);

    void install();
    bool installed() const { return installed_; }

    // The device: pointer at (x, y) in screen pixels, buttons held (bit 0 left,
    // bit 1 right, bit 2 middle). Ignored without a driver.
    void report(int x, int y, int held);

    // What a frontend draws.
    bool pointer_shown() const { return installed_ && show_count_ == 0; }
    int x() const { return x_; }
    int y() const { return y_; }

private:
    struct motion {
        int x, y, held;
    };
    void int33(regs& r);
    void on_irq(regs& r);
    void reset();
    void apply(const motion& m);
    void button_info(regs& r, bool presses);

    machine& m_;
    code_area code_;
    bool installed_ = false;
    std::deque<motion> queue_;

    int x_ = 0, y_ = 0, held_ = 0;
    int show_count_ = -1;
    int min_x_ = 0, max_x_ = 0, min_y_ = 0, max_y_ = 0;
    int mickey_x_ = 0, mickey_y_ = 0;
    struct counter {
        uint16_t count = 0;
        int x = 0, y = 0;
    };
    std::array<counter, buttons> presses_{}, releases_{};
    uint16_t handler_mask_ = 0;
    far_ptr handler_{};
};

}  // namespace pc::drivers
