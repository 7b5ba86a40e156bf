// Key reading with push-back and the key-wait hook, and the mouse: the kit's
// handler on the driver fills the program's event record and, for a running
// window, a queue of button events.
#include <algorithm>

#include "pc/crt/crt.h"
#include "pc/kit/kit_state.h"

using namespace kit_internal;

namespace {

constexpr uint16_t button_bits = 0x7E;

bool mouse_driver_present() {
    pc::far_ptr v = crt::getvect(0x33);
    if (v.seg == 0 && v.off == 0) return false;
    return crt::peekb(v.seg, v.off) != 0xCF;
}

void reset_mouse_driver() {
    crt::regs r;
    r.ax = 0x0000;
    crt::int86(0x33, &r, &r);
}

// Waits for a key, or (with `w`) a mouse event for the window.
// A key is waiting in the BIOS buffer. The empty key word that Ctrl-Break
// leaves there is not a key: it is taken away (the runtime's key test cannot
// tell it from no key, and it would block every key behind it).
bool bios_key_ready() {
    for (;;) {
        crt::regs r;
        r.ah = 0x01;
        crt::int86(0x16, &r, &r);
        if (r.zero()) return false;
        if (r.ax != 0) return true;
        r.ah = 0x00;
        crt::int86(0x16, &r, &r);
    }
}

uint16_t wait_key(kit_window* w, bool& from_mouse, state::click& c) {
    from_mouse = false;
    state& s = current();
    if (s.has_push) {
        s.has_push = false;
        return s.pushed;
    }
    for (int round = 0;; ++round) {
        if (bios_key_ready()) return uint16_t(crt::bioskey(0));
        if (w && !s.clicks.empty()) {
            c = s.clicks.front();
            s.clicks.pop_front();
            from_mouse = true;
            return 0;
        }
        if (s.hook) {
            // The hook may install or remove hooks itself: call a copy.
            kit_key_wait_hook hook = s.hook;
            uint16_t key = hook(round == 0 ? KIT_HOOK_WAIT_FIRST : KIT_HOOK_WAIT);
            if (key != KIT_NO_KEY) return key;
            if (s.has_push) {
                s.has_push = false;
                return s.pushed;
            }
        }
        crt::relax();
    }
}

int field_at(kit_window* w, int x, int y) {
    int row = y / 14 - w->top() - w->edge(), col = x / 8 - w->left() - w->edge();
    for (size_t i = 0; i < w->fields.size(); ++i) {
        const kit_field& f = w->fields[i];
        if (f.spec.type == KIT_FIELD_DISPLAY) continue;
        int width = f.spec.width > 0 ? f.spec.width : int(f.label.size());
        if (f.spec.type == KIT_FIELD_CHECK || f.spec.type == KIT_FIELD_RADIO) width = int(f.label.size()) + 4;
        if (row == f.spec.row && col >= f.spec.col && col < f.spec.col + std::max(width, 1)) return int(i);
    }
    return -1;
}

uint16_t mouse_code(kit_window* w, const state::click& c) {
    if (c.event & KIT_MOUSE_LEFT_PRESSED) {
        if (!w->mouse) return KIT_NO_KEY;
        int f = field_at(w, c.x, c.y);
        if (f >= 0) {
            kit_form_set_cursor(w, f);
            return KIT_SELECT;
        }
        if (w->mouse->greedy) kit_form_exit(w, 0);
        return KIT_MOUSE_LEFT_ELSEWHERE;
    }
    if (c.event & KIT_MOUSE_LEFT_RELEASED) return KIT_MOUSE_LEFT_UP;
    if (c.event & KIT_MOUSE_RIGHT_PRESSED) return KIT_MOUSE_RIGHT_DOWN;
    if (c.event & KIT_MOUSE_RIGHT_RELEASED) return KIT_MOUSE_RIGHT_UP;
    if (c.event & KIT_MOUSE_MIDDLE_PRESSED) return KIT_MOUSE_MIDDLE_DOWN;
    if (c.event & KIT_MOUSE_MIDDLE_RELEASED) return KIT_MOUSE_MIDDLE_UP;
    return KIT_MOUSE_MOVED;
}

}  // namespace

namespace kit_internal {

void forget_clicks() { current().clicks.clear(); }

uint16_t read_window_key(kit_window* w) {
    for (;;) {
        bool from_mouse = false;
        state::click c{};
        uint16_t key = wait_key(w, from_mouse, c);
        if (!from_mouse) return key;
        uint16_t code = mouse_code(w, c);
        if (code != KIT_NO_KEY) return code;
    }
}

}  // namespace kit_internal

int kit_key_waiting(void) { return current().has_push || bios_key_ready() ? 1 : 0; }

uint16_t kit_read_key(void) {
    bool from_mouse = false;
    state::click c{};
    return wait_key(nullptr, from_mouse, c);
}

void kit_push_key(uint16_t key) {
    state& s = current();
    s.pushed = key;
    s.has_push = true;
}

void kit_set_key_wait_hook(kit_key_wait_hook hook) {
    state& s = current();
    if (s.hook) {
        kit_key_wait_hook old = std::move(s.hook);
        s.hook = nullptr;
        old(KIT_HOOK_STOP);
    }
    if (!hook) return;
    s.hook = std::move(hook);
    kit_key_wait_hook started = s.hook;
    started(KIT_HOOK_START);
}

int kit_mouse_support(int on) {
    state& s = current();
    if (!mouse_driver_present()) return 0;
    reset_mouse_driver();
    s.mouse_on = false;
    s.clicks.clear();
    if (!on) return 1;
    crt::regs r;
    r.ax = 0x000C;
    r.cx = 0x7F;
    if (s.mouse_handler.seg == 0 && s.mouse_handler.off == 0)
        // The handler belongs to this run's code and goes with the run, so the
        // run's kit outlives it, whichever program interrupt time finds.
        s.mouse_handler = crt::interrupt_handler([held = &s](crt::regs& e) {
            state& k = *held;
            k.mouse.x = int16_t(e.cx);
            k.mouse.y = int16_t(e.dx);
            uint16_t buttons = e.ax & button_bits;
            if (!buttons) return;
            if (k.mouse.event & KIT_MOUSE_CLEARED) k.mouse.event = 0;
            k.mouse.event = uint16_t(k.mouse.event | buttons);
            if (k.clicks.size() < 16) k.clicks.push_back({buttons, int(int16_t(e.cx)), int(int16_t(e.dx))});
        });
    pc::far_ptr handler = s.mouse_handler;
    r.es = handler.seg;
    r.dx = handler.off;
    crt::int86(0x33, &r, &r);
    // The driver's reset leaves the pointer hidden; mouse support shows it, so
    // a program's own hide and show around its drawing pair up from there.
    r.ax = 0x0001;
    crt::int86(0x33, &r, &r);
    s.mouse_on = true;
    return 1;
}

kit_mouse_event* kit_mouse_refresh(void) {
    state& s = current();
    if (s.mouse_on) {
        crt::regs r;
        r.ax = 0x0003;
        crt::int86(0x33, &r, &r);
        s.mouse.x = int16_t(r.cx);
        s.mouse.y = int16_t(r.dx);
    }
    return &s.mouse;
}
