// The display's state and the two text drivers, which write the adapter's video
// memory; the graphics driver draws in kit_ega.cpp.
#include <algorithm>
#include <cstring>

#include "pc/crt/crt.h"
#include "pc/dos/dos.h"
#include "pc/kit/kit_state.h"

namespace kit_internal {

namespace {
// The kit keeps its state on the program's run, as the C runtime keeps its
// streams: each start of a program begins with a fresh kit, and a resident
// program's handlers find the kit of their own run.
struct kit_run : pc::dos::run_extension {
    state kit;
};

uint16_t text_segment() { return current().driver == KIT_DRIVER_MONO_TEXT ? 0xB000 : 0xB800; }

int video_mode() {
    crt::regs r;
    r.ah = 0x0F;
    crt::int86(0x10, &r, &r);
    return r.al & 0x7F;
}

uint16_t paragraphs_for(long bytes) { return uint16_t((bytes + 15) / 16); }
}  // namespace

state& current() {
    pc::dos::run* r = crt::kernel().running();
    if (!r) crt::machine().stop(97, "the kit was called outside any program");
    return r->extension<kit_run>().kit;
}

bool graphics() { return current().driver == KIT_DRIVER_EGA_GRAPHICS; }

}  // namespace kit_internal

using namespace kit_internal;

namespace {
void set_cursor_shape(uint16_t shape) {
    crt::regs r;
    r.ah = 0x01;
    r.cx = shape;
    crt::int86(0x10, &r, &r);
}
}  // namespace

int kit_open_display(int driver) {
    static constexpr int modes[] = {0, 0x10, 0x03, 0x07};
    if (driver < KIT_DRIVER_EGA_GRAPHICS || driver > KIT_DRIVER_MONO_TEXT) return 0;
    state& s = current();
    if (video_mode() != modes[driver]) {
        s.driver = 0;
        return 0;
    }
    s.driver = driver;
    // The kit shows where the user is by the colour of the field under the
    // cursor: the BIOS cursor would only blink in a corner.
    if (driver != KIT_DRIVER_EGA_GRAPHICS) set_cursor_shape(0x2000);
    return 1;
}

void kit_close_display(void) {
    state& s = current();
    if (s.mouse_on) kit_mouse_support(0);
    if (s.driver && s.driver != KIT_DRIVER_EGA_GRAPHICS)
        set_cursor_shape(s.driver == KIT_DRIVER_MONO_TEXT ? 0x0B0C : 0x0607);
    s.driver = 0;
}

int kit_display_driver(void) { return current().driver; }

void kit_map_attribute(uint8_t attr, uint8_t background, uint8_t foreground) {
    current().mono_map[attr] = uint8_t((background & 0x0F) << 4 | (foreground & 0x0F));
}

void kit_enable_screen_files(void) { current().screen_files = true; }
int kit_screen_files_enabled(void) { return current().screen_files ? 1 : 0; }

void kit_put_cell(int row, int col, uint8_t ch, uint8_t attr) {
    if (row < 0 || row >= KIT_ROWS || col < 0 || col >= KIT_COLUMNS) return;
    state& s = current();
    if (s.driver == KIT_DRIVER_EGA_GRAPHICS) {
        ega_put_cell(row, col, ch, attr);
        return;
    }
    if (!s.driver) return;
    if (s.driver == KIT_DRIVER_MONO_TEXT) attr = s.mono_map[attr];
    crt::poke(text_segment(), uint16_t((row * KIT_COLUMNS + col) * 2), uint16_t(ch | attr << 8));
}

void kit_put_text(int row, int col, const char* text, int width, uint8_t attr) {
    if (!text) text = "";
    int length = int(std::strlen(text));
    if (width < 0) width = length;
    for (int i = 0; i < width; ++i) kit_put_cell(row, col + i, i < length ? uint8_t(text[i]) : ' ', attr);
}

kit_area kit_save_area(int top, int left, int bottom, int right) {
    kit_area a{std::max(top, 0), std::max(left, 0), std::min(bottom, KIT_ROWS - 1), std::min(right, KIT_COLUMNS - 1), 0};
    if (a.top > a.bottom || a.left > a.right || !current().driver) return a;
    long bytes = graphics() ? ega_area_bytes(a) : long(a.bottom - a.top + 1) * (a.right - a.left + 1) * 2;
    uint16_t seg = 0;
    if (crt::allocmem(paragraphs_for(bytes), &seg) != -1) return a;
    a.segment = seg;
    if (graphics()) {
        ega_save(a);
        return a;
    }
    uint16_t out = 0;
    for (int r = a.top; r <= a.bottom; ++r)
        for (int c = a.left; c <= a.right; ++c, out += 2)
            crt::poke(seg, out, crt::peek(text_segment(), uint16_t((r * KIT_COLUMNS + c) * 2)));
    return a;
}

void kit_restore_area(kit_area* a) {
    if (!a || !a->segment) return;
    if (graphics()) {
        ega_restore(*a);
    } else if (current().driver) {
        uint16_t in = 0;
        for (int r = a->top; r <= a->bottom; ++r)
            for (int c = a->left; c <= a->right; ++c, in += 2)
                crt::poke(text_segment(), uint16_t((r * KIT_COLUMNS + c) * 2), crt::peek(a->segment, in));
    }
    crt::freemem(a->segment);
    a->segment = 0;
}
