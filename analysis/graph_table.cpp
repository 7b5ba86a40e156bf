#include "analysis/graph_table.h"

#include <cstdio>

#include "pc/crt/crt.h"
#include "pc/gfx/gfx.h"
#include "pc/kit/kit_help.h"
#include "pc/kit/kit_keys.h"
#include "shell/frames.h"
#include "shell/messages.h"

namespace gridward {

namespace {
constexpr const char* titles[graph_count] = {"AC Volts In",   "AC Volts Out", "Battery Volts",
                                             "Temperature",   "UPS Status",   "Percent Load"};
}  // namespace

const char* graph_title(int g) { return g >= 0 && g < graph_count ? titles[g] : ""; }

double graph_value(const analysis_sample& s, int g) {
    switch (g) {
    case 0: return s.ac_in;
    case 1: return s.ac_out;
    case 2: return s.battery;
    case 3: return s.temperature;
    case 5: return s.load;
    default: return 0;
    }
}

void graph_scale(const analysis_summary& m, int g, double& top, double& bottom) {
    switch (g) {
    case 0: top = m.ac_in_top, bottom = m.ac_in_bottom; break;
    case 1: top = m.ac_out_top, bottom = m.ac_out_bottom; break;
    case 2: top = m.battery_top, bottom = m.battery_bottom; break;
    case 3: top = m.temp_top, bottom = m.temp_bottom; break;
    case 5: top = m.load_top, bottom = m.load_bottom; break;
    default: top = bottom = 0; break;
    }
}

void format_scale_value(int g, double value, char* out, int size) {
    if (g == 2) std::snprintf(out, size_t(size), "%4.1f", value);
    else std::snprintf(out, size_t(size), "%4d", int(value));
}

void graph_unit_lines(const analysis_summary& m, int g, char line1[4], char line2[4]) {
    const char* first = "";
    const char* second = "";
    switch (g) {
    case 0: first = "V", second = "in"; break;
    case 1: first = "V", second = "out"; break;
    case 2: first = "BV", second = "out"; break;
    case 5: second = "%L"; break;
    default: break;
    }
    std::snprintf(line1, 4, "%s", g == 3 ? "T" : first);
    if (g == 3) std::snprintf(line2, 4, "\xF8%c", m.temp_unit);
    else std::snprintf(line2, 4, "%s", second);
}

void put_text(int row, int column, const char* text) {
    gfx_set_text_color(graph_text_colour);
    gfx_set_text_position(row, column);
    gfx_out_text(text);
}

void show_graph_help(int topic) {
    uint16_t copy = save_help_area();
    if (!copy) return;
    kit_help_show(topic, 0);
    mouse_pointer_hide();
    gfx_put_image(help_area.left, help_area.top, pc::far_ptr{copy, 0});
    mouse_pointer_show();
    crt::freemem(copy);
}

graph_click take_mouse_event() {
    kit_mouse_event* m = kit_mouse_refresh();
    graph_click c{m->x, m->y, 0, 0};
    if (!(m->event & KIT_MOUSE_CLEARED)) {
        c.left = (m->event & KIT_MOUSE_LEFT_EVENTS) != 0;
        c.right_or_middle = (m->event & (KIT_MOUSE_RIGHT_EVENTS | KIT_MOUSE_MIDDLE_EVENTS)) != 0;
    }
    m->event = KIT_MOUSE_CLEARED;
    return c;
}

void clear_mouse_event() { kit_mouse_refresh()->event = KIT_MOUSE_CLEARED; }

void wait_buttons_released() {
    for (;;) {
        crt::regs r;
        r.ax = 3;
        r.bx = 0;  // stays 0 without a driver
        crt::int86(0x33, &r, &r);
        if (!(r.bx & 7)) break;
        crt::relax();
    }
    clear_mouse_event();
}

}  // namespace gridward
