#include "analysis/detail_graph.h"

#include <cstdio>
#include <cstring>

#include "analysis/graph_table.h"
#include "analysis/graphs.h"
#include "pc/bios/key_codes.h"
#include "pc/crt/crt.h"
#include "pc/gfx/gfx.h"
#include "pc/kit/kit_keys.h"
#include "pc/kit/kit_window.h"
#include "shell/frames.h"
#include "shell/messages.h"

namespace gridward {

namespace {

constexpr int detail_help = 8;
constexpr frame_rect detail_outer = detail_frame.outer;
constexpr frame_rect detail_plot{156, 91, 508, 258};

void draw_detail_texts(const analysis_summary& m, int g) {
    char text[64];
    if (g == status_graph) {
        const char* title = graph_title(g);
        put_text(18, (80 - int(std::strlen(title))) / 2, title);
        put_text(11, (80 - int(std::strlen(m.status_text))) / 2, m.status_text);
        return;
    }
    std::snprintf(text, sizeof text, "%13s", graph_title(g));
    put_text(6, 49, text);
    // The value axis with a tick every three rows, then the time axis with four.
    for (int row = 7; row <= 18; ++row) put_text(row, 19, (row - 7) % 3 == 0 ? "\xC4\xC5\xC4" : " \xB3");
    char axis[48] = "\xC0";
    for (int tick = 0; tick < 4; ++tick) std::strcat(axis, "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5");
    put_text(19, 20, axis);
    put_text(20, 20, "                     Time");
    char line1[4], line2[4];
    graph_unit_lines(m, g, line1, line2);
    if (*line1) {
        put_text(12, 16, line1);
        put_text(13, 16, line2);
    } else {
        put_text(12, 16, line2);  // the load's "%L" stands alone
    }
    double top, bottom;
    graph_scale(m, g, top, bottom);
    format_scale_value(g, top, text, sizeof text);
    put_text(7, 15, text);
    format_scale_value(g, bottom, text, sizeof text);
    put_text(19, 15, text);
}

}  // namespace

void show_detail_graph(analysis_view& view, int g) {
    gfx_set_viewport_whole_screen();
    long size = gfx_image_size(detail_outer.left, detail_outer.top, detail_outer.right, detail_outer.bottom);
    uint16_t background = 0;
    if (size <= 0 || crt::allocmem(uint16_t(size / 16 + 1), &background) != -1) {
        ring_bell();
        return;
    }
    mouse_pointer_hide();
    gfx_get_image(detail_outer.left, detail_outer.top, detail_outer.right, detail_outer.bottom,
                  pc::far_ptr{background, 0});
    draw_detail_frame();
    draw_detail_texts(*view.summary, g);
    gfx_set_viewport(detail_plot.left, detail_plot.top, detail_plot.right, detail_plot.bottom);
    plot_graph(view, g);
    gfx_set_viewport_whole_screen();
    mouse_pointer_show();
    clear_mouse_event();

    for (;;) {
        uint16_t key = 0;
        if (kit_key_waiting()) {
            key = kit_read_key();
        } else {
            if (take_mouse_event().right_or_middle) {
                // Its release would leave the overview too.
                wait_buttons_released();
                break;
            }
            crt::relax();
            continue;
        }
        if (key == key_codes::esc) break;
        if (key == key_codes::f1) {
            show_graph_help(detail_help);
        } else if (key == key_codes::alt_p && view.print && view.run) {
            // The print needs DOS memory of its own: the background's copy gives its
            // block up, and the overview is drawn again in full when the view closes.
            if (background) crt::freemem(background);
            background = 0;
            view.print(*view.run, 1);
        }
    }

    mouse_pointer_hide();
    gfx_set_viewport_whole_screen();
    if (!background) {
        restore_main_background();
        draw_overview(view);
        if (view.title_screen) kit_window_paint(view.title_screen, KIT_PAINT_ALL);
    } else {
        gfx_put_image(detail_outer.left, detail_outer.top, pc::far_ptr{background, 0});
        crt::freemem(background);
    }
    mouse_pointer_show();
}

}  // namespace gridward
