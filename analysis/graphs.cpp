#include "analysis/graphs.h"

#include <cstdio>
#include <cstring>

#include "analysis/detail_graph.h"
#include "analysis/graph_table.h"
#include "pc/bios/key_codes.h"
#include "pc/crt/crt.h"
#include "pc/gfx/gfx.h"
#include "pc/kit/kit_keys.h"
#include "shell/messages.h"

namespace gridward {

namespace {

constexpr int overview_help = 7;

struct panel_outer {
    int x1, y1, x2, y2;
};

panel_outer outer_of(int p) {
    int x1 = 216 * (p % 3), y1 = 42 + 140 * (p / 3);
    return {x1, y1, x1 + 207, y1 + 125};
}

void draw_panel_texts(const analysis_summary& m, int p) {
    panel_outer o = outer_of(p);
    int row = (o.y1 + 1) / 14 + 2, axis = (o.x1 + 1) / 8 + 7;
    char text[24];
    std::snprintf(text, sizeof text, "%13s", graph_title(p));
    put_text(row, (o.x2 + 1) / 8 - 15, text);
    for (int r = 1; r <= 4; ++r) put_text(row + r, axis, "\xC5");
    put_text(row + 5, axis, "\xC0\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC5");
    put_text(row + 6, axis, "       Time");
    // The scale: units beside the axis, the top on the first tick, the bottom on the corner.
    char line1[4], line2[4];
    graph_unit_lines(m, p, line1, line2);
    if (*line1) put_text(row + 2, axis - 3, line1);
    if (*line2) put_text(row + 3, axis - 3, line2);
    double top, bottom;
    graph_scale(m, p, top, bottom);
    format_scale_value(p, top, text, sizeof text);
    put_text(row + 1, axis - 4, text);
    format_scale_value(p, bottom, text, sizeof text);
    put_text(row + 5, axis - 4, text);
}

}  // namespace

frame_rect panel_plot_area(const analysis_view& view, int p) {
    const frame_rect& e = view.panel_edges[p];
    return {e.left + 37, e.top + 23, e.right - 12, e.bottom - 23};
}

void plot_graph(const analysis_view& view, int g) {
    if (g == status_graph || g < 0 || g >= graph_count) return;
    const analysis_summary& m = *view.summary;
    double top, bottom;
    graph_scale(m, g, top, bottom);
    // A scale with nothing between top and bottom (every sample 0 V) draws its
    // curve flat on the time axis; a log of no length has no time axis to draw on.
    if (top <= bottom) top = bottom + 1;
    if (m.period_s <= 0 || m.sample_count < 1) return;
    if (gfx_set_window(0.0, top, m.period_s, bottom) != GFX_OK) return;
    gfx_set_color(graph_curve_colour);
    analysis_sample s = sample_at(view.table, 0);
    gfx_move_to_w(s.time_s, graph_value(s, g));
    for (int i = 1; i < m.sample_count; ++i) {
        s = sample_at(view.table, i);
        gfx_line_to_w(s.time_s, graph_value(s, g));
    }
}

void draw_overview(analysis_view& view) {
    const analysis_summary& m = *view.summary;
    mouse_pointer_hide();
    gfx_set_viewport_whole_screen();
    draw_panel_frames(view.panel_edges);
    for (int p = 0; p < panel_count; ++p)
        if (p != status_graph) draw_panel_texts(m, p);
    put_text(20, 36, graph_title(status_graph));
    put_text(17, (22 - int(std::strlen(m.status_text))) / 2 + 30, m.status_text);
    for (int p = 0; p < panel_count; ++p) {
        frame_rect a = panel_plot_area(view, p);
        gfx_set_viewport(a.left, a.top, a.right, a.bottom);
        plot_graph(view, p);
    }
    gfx_set_viewport_whole_screen();
    mouse_pointer_show();
}

void show_analysis_graphs(analysis_view& view) {
    draw_overview(view);
    clear_mouse_event();
    for (;;) {
        uint16_t key = 0;
        if (kit_key_waiting()) {
            key = kit_read_key();
        } else {
            graph_click c = take_mouse_event();
            if (c.left) {
                // Only a click strictly inside a panel's outer rectangle picks it.
                for (int p = 0; p < panel_count; ++p) {
                    panel_outer o = outer_of(p);
                    if (o.x1 < c.x && c.x < o.x2 && o.y1 < c.y && c.y < o.y2) {
                        kit_push_key(uint16_t(key_codes::alt_1 + 0x100 * p));
                        break;
                    }
                }
            } else if (c.right_or_middle) {
                kit_push_key(key_codes::esc);
            }
            if (!kit_key_waiting()) crt::relax();
        }
        if (key == key_codes::esc) break;
        if (key == key_codes::alt_p) {
            if (view.print && view.run) view.print(*view.run, 0);
        } else if (key == key_codes::f1) {
            show_graph_help(overview_help);
        } else if (key >= key_codes::alt_1 && key < key_codes::alt_1 + 0x100 * graph_count && !(key & 0xFF)) {
            show_detail_graph(view, (key - key_codes::alt_1) >> 8);
        }
    }
    mouse_pointer_hide();
    restore_main_background();
    mouse_pointer_show();
}

}  // namespace gridward
