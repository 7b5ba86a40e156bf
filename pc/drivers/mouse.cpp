#include "pc/drivers/mouse.h"

#include <algorithm>

namespace pc::drivers {

namespace {
constexpr int screen_width = 640, screen_height = 350;
// The button whose state bit is `b` reports these event bits when pressed and released.
constexpr uint16_t press_bit[mouse_driver::buttons] = {0x02, 0x08, 0x20};
constexpr uint16_t release_bit[mouse_driver::buttons] = {0x04, 0x10, 0x40};
}  // namespace

mouse_driver::mouse_driver(machine& m) : m_(m), code_{code_base, 0x20, 0, 0} {}

void mouse_driver::install() {
    if (installed_) return;
    installed_ = true;
    m_.set_vector(0x33, m_.code.add(code_, [this](regs& r) { int33(r); }));
    m_.set_vector(uint8_t(pic8259::vector_base + irq), m_.code.add(code_, [this](regs& r) { on_irq(r); }));
    m_.ports.out(0x21, uint8_t(m_.ports.in(0x21) & ~(1u << irq)));
    reset();
    x_ = screen_width / 2;
    y_ = screen_height / 2;
}

void mouse_driver::reset() {
    show_count_ = -1;
    min_x_ = 0;
    max_x_ = screen_width - 1;
    min_y_ = 0;
    max_y_ = screen_height - 1;
    presses_ = {};
    releases_ = {};
    mickey_x_ = mickey_y_ = 0;
    handler_mask_ = 0;
    handler_ = {};
}

void mouse_driver::report(int x, int y, int held) {
    if (!installed_) return;
    queue_.push_back({x, y, held & 7});
    m_.pic.raise(irq);
}

void mouse_driver::on_irq(regs&) {
    // Reports that came while this one waited are all taken now, in order.
    while (!queue_.empty()) {
        motion next = queue_.front();
        queue_.pop_front();
        apply(next);
    }
    m_.out(0x20, 0x20);
}

void mouse_driver::apply(const motion& mo) {
    int nx = std::clamp(mo.x, min_x_, max_x_), ny = std::clamp(mo.y, min_y_, max_y_);
    uint16_t events = 0;
    if (nx != x_ || ny != y_) events |= moved;
    mickey_x_ += nx - x_;
    mickey_y_ += ny - y_;
    x_ = nx;
    y_ = ny;
    for (int b = 0; b < buttons; ++b) {
        bool was = held_ >> b & 1, now = mo.held >> b & 1;
        if (now && !was) {
            events |= press_bit[b];
            presses_[size_t(b)] = {uint16_t(presses_[size_t(b)].count + 1), x_, y_};
        } else if (was && !now) {
            events |= release_bit[b];
            releases_[size_t(b)] = {uint16_t(releases_[size_t(b)].count + 1), x_, y_};
        }
    }
    held_ = mo.held;
    uint16_t wanted = events & handler_mask_;
    if (!wanted || handler_.null()) return;
    regs r;
    r.ax = wanted;
    r.bx = uint16_t(held_);
    r.cx = uint16_t(x_);
    r.dx = uint16_t(y_);
    r.si = uint16_t(mickey_x_);
    r.di = uint16_t(mickey_y_);
    m_.call_far(handler_, r);
}

void mouse_driver::button_info(regs& r, bool presses) {
    uint16_t b = r.bx;
    r.ax = uint16_t(held_);
    if (b >= buttons) {
        r.bx = r.cx = r.dx = 0;
        return;
    }
    counter& c = (presses ? presses_ : releases_)[b];
    r.bx = c.count;
    r.cx = uint16_t(c.x);
    r.dx = uint16_t(c.y);
    c.count = 0;
}

void mouse_driver::int33(regs& r) {
    switch (r.ax) {
    case 0x0000:  // reset and presence
    case 0x0021:  // software reset
        reset();
        x_ = (min_x_ + max_x_ + 1) / 2;
        y_ = (min_y_ + max_y_ + 1) / 2;
        r.ax = 0xFFFF;
        r.bx = buttons;
        break;
    case 0x0001:
        if (show_count_ < 0) ++show_count_;
        break;
    case 0x0002:
        --show_count_;
        break;
    case 0x0003:
        r.bx = uint16_t(held_);
        r.cx = uint16_t(x_);
        r.dx = uint16_t(y_);
        break;
    case 0x0004:
        x_ = std::clamp(int(int16_t(r.cx)), min_x_, max_x_);
        y_ = std::clamp(int(int16_t(r.dx)), min_y_, max_y_);
        break;
    case 0x0005:
        button_info(r, true);
        break;
    case 0x0006:
        button_info(r, false);
        break;
    case 0x0007:
    case 0x0008: {
        int a = int16_t(r.cx), b = int16_t(r.dx);
        int lo = std::min(a, b), hi = std::max(a, b);
        if (r.ax == 0x0007) {
            min_x_ = lo;
            max_x_ = hi;
            x_ = std::clamp(x_, lo, hi);
        } else {
            min_y_ = lo;
            max_y_ = hi;
            y_ = std::clamp(y_, lo, hi);
        }
        break;
    }
    case 0x000B:  // motion since the last call, one mickey a pixel
        r.cx = uint16_t(mickey_x_);
        r.dx = uint16_t(mickey_y_);
        mickey_x_ = mickey_y_ = 0;
        break;
    case 0x000C:
        handler_mask_ = r.cx;
        handler_ = {r.es, r.dx};
        break;
    default:
        break;
    }
}

}  // namespace pc::drivers
