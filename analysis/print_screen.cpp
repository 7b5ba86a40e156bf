#include "analysis/print_screen.h"

#include <cstring>

#include "analysis/pcx_export.h"
#include "pc/bios/key_codes.h"
#include "pc/crt/crt.h"
#include "pc/kit/kit_form.h"
#include "pc/kit/kit_help.h"
#include "shell/frames.h"
#include "shell/gridward_run.h"
#include "shell/screen_area.h"

namespace gridward {

namespace {

constexpr frame_rect form_area{200, 126, 447, 251};
constexpr frame_rect print_area{0, print_first_row, 639, print_first_row + print_rows - 1};
constexpr int help_print_selection = 9;

// Rows 0 to 283 hold the graphs, the rest the strip at the bottom of the screen.
constexpr int strip_first_row = 284;
// The rows the callers' blank columns cover, and the row that keeps its marks.
constexpr int mask_first_row = 1, mask_last_row = 276, mark_row = 137;

constexpr uint8_t esc = 0x1B, cr = 0x0D, lf = 0x0A, ff = 0x0C, tab = 0x09;

// INT 17h: 0 prints a byte, 2 reads the status; AH is the status after either.
uint8_t printer_call(uint8_t service, int port, uint8_t byte) {
    crt::regs r;
    r.ah = service;
    r.al = byte;
    r.dx = uint16_t(port);
    crt::int86(0x17, &r, &r);
    return r.ah;
}

struct port_sink {
    int port;
};

void put_to_port(void* data, uint8_t byte) {
    // A printer that fails in the middle is not noticed: every byte is offered.
    printer_call(0x00, static_cast<port_sink*>(data)->port, byte);
}

void put_text(print_put put, void* data, const char* text) {
    while (*text) put(data, uint8_t(*text++));
}

void put_repeated(print_put put, void* data, uint8_t byte, int n) {
    while (n-- > 0) put(data, byte);
}

void bind_choice(kit_window* w, print_choice& c) {
    kit_field_bind_flag(w, 0, &c.print_lpt1);
    kit_field_bind_flag(w, 1, &c.print_lpt2);
    kit_field_bind_flag(w, 2, &c.print_lpt3);
    kit_field_bind_flag(w, 3, &c.print_to_file);
    kit_field_bind_text(w, 4, c.print_file_name, int(sizeof c.print_file_name) - 1);
    kit_form_set_key_function(w, print_form_key_handler);
    c.bound = 1;
}

// The form on the screen and its answer; the area beneath comes back after it.
// Anything but Print (Cancel, Esc) leaves the choice as it was before the form.
// -1 (after the bell) when there is no room to keep that area.
int ask_choice(kit_window* w, print_choice& c) {
    gfx_set_viewport_whole_screen();
    uint16_t under = save_screen_area(form_area);
    if (!under) {
        ring_bell();
        return -1;
    }
    if (!c.bound) bind_choice(w, c);
    print_choice before = c;
    kit_window_paint(w, KIT_PAINT_ALL);
    int code = kit_window_run(w);
    if (code != print_accepted) c = before;
    kit_window_remove(w);
    restore_screen_area(form_area, under);
    crt::freemem(under);
    return code;
}

void print_picture(int port, int caller) {
    gfx_set_viewport_whole_screen();
    uint16_t copy = save_screen_area(print_area);
    if (!copy) {
        ring_bell();
        return;
    }
    uint8_t bits[print_rows][print_row_bytes];
    uint8_t planes[GFX_PLANES][GFX_PLANE_LINE_BYTES];
    for (int row = 0; row < print_rows; ++row) {
        read_area_row(copy, row, GFX_PLANE_LINE_BYTES, planes);
        print_row_bits(planes, row, caller, bits[row]);
    }
    port_sink sink{port};
    send_print_stream(bits, put_to_port, &sink);
    crt::freemem(copy);
}

}  // namespace

int print_port(const print_choice& c) {
    if (c.print_lpt2) return 1;
    if (c.print_lpt3) return 2;
    return 0;
}

int printer_ready(uint8_t status) {
    constexpr uint8_t failures = 0x01 | 0x08 | 0x20;  // time-out, I/O error, out of paper
    constexpr uint8_t ready = 0x80 | 0x10;            // not busy, selected
    return !(status & failures) && (status & ready) == ready;
}

void print_row_bits(const uint8_t planes[GFX_PLANES][GFX_PLANE_LINE_BYTES], int row, int caller,
                    uint8_t bits[print_row_bytes]) {
    for (int i = 0; i < print_row_bytes; ++i) {
        if (row < strip_first_row)
            bits[i] = uint8_t(planes[2][i] & ~planes[3][i]);  // colours 4 to 7: the red curves and grey text
        else
            bits[i] = uint8_t(~planes[1][i] & ~planes[3][i]);  // colours 0, 1, 4, 5: the bottom strip's text
    }
    if (row < mask_first_row || row > mask_last_row) return;
    if (caller == print_from_overview) {
        // The gaps between the panel columns stay white, but on the middle row.
        if (row != mark_row) bits[26] = bits[53] = 0;
    } else {
        // Only the detail window is printed; its middle row gets a mark at each edge.
        std::memset(bits, 0, 9);
        std::memset(bits + 71, 0, 9);
        if (row == mark_row) {
            bits[0] = 0x80;
            bits[79] = 0x01;
        }
    }
}

void send_print_stream(const uint8_t bits[print_rows][print_row_bytes], print_put put, void* data) {
    put(data, esc);
    put(data, '@');
    put_repeated(put, data, lf, 2);
    put_repeated(put, data, ' ', 32);
    put_text(put, data, "POWER ANALYSIS");
    put(data, cr);
    put_repeated(put, data, lf, 2);
    for (int band = 0; band < print_bands; ++band) {
        put(data, cr);
        put(data, lf);
        put(data, tab);
        put_repeated(put, data, ' ', 4);
        // 640 columns of dot graphics.
        put(data, esc);
        put(data, 'L');
        put(data, 0x80);
        put(data, 0x02);
        const uint8_t(*rows)[print_row_bytes] = bits + band * 8;
        for (int i = 0; i < print_row_bytes; ++i)
            for (uint8_t mask = 0x80; mask; mask >>= 1) {
                uint8_t column = 0;
                for (int r = 0; r < 8; ++r)
                    if (rows[r][i] & mask) column |= uint8_t(0x80 >> r);
                put(data, column);
            }
        // 8/72 inch a line, so the next band joins this one; said both ways
        // printers take it.
        put(data, esc);
        put(data, 'A');
        put(data, 8);
        put(data, esc);
        put(data, '2');
        put(data, esc);
        put(data, 'A');
        put(data, 8);
    }
    put(data, cr);
    put_repeated(put, data, lf, 7);
    put(data, tab);
    put_repeated(put, data, ' ', 4);
    put_text(put, data, "NOTES:");
    put(data, cr);
    put(data, lf);
    put(data, ff);
    put(data, esc);
    put(data, '@');
}

int print_form_key_handler(kit_window*, uint16_t key) {
    if (key != key_codes::f1) return 0;
    uint16_t copy = save_help_area();
    if (!copy) return 0;
    kit_help_show(help_print_selection, 0);
    mouse_pointer_hide();
    gfx_put_image(help_area.left, help_area.top, pc::far_ptr{copy, 0});
    mouse_pointer_show();
    crt::freemem(copy);
    return 1;
}

void print_screen(gridward_run& run, int caller) {
    kit_window* form = run.screens[scr_print_select];
    print_choice& choice = room_state<print_choice>(run);
    if (!form) {
        ring_bell();
        return;
    }
    if (ask_choice(form, choice) != print_accepted) return;
    if (choice.print_to_file) {
        export_pcx(run, choice.print_file_name);
        return;
    }
    int port = print_port(choice);
    if (!printer_ready(printer_call(0x02, port, 0))) {
        ring_bell();
        return;
    }
    print_picture(port, caller);
}

}  // namespace gridward
