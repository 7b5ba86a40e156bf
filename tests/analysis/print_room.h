#pragma once
// A graphics screen of the tests' own that prints as the analysis graphs do:
// menu code 11 draws an overview of six panels with red curves and grey titles,
// code 12 the same with a detail window over it; Alt-P calls print_screen with 0
// or 1, Esc leaves. What the screen showed is kept for the tests to compare.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/print_screen.h"
#include "pc/gfx/gfx.h"
#include "pc/kit/kit_keys.h"
#include "shell/frames.h"
#include "shell/gridward.h"
#include "shell/gridward_run.h"
#include "tests/support/test_pc.h"

namespace pc::print_test {

// The colour indices of the whole screen as the room drew it.
inline std::vector<int>& drawn_screen() {
    static std::vector<int> pixels;
    return pixels;
}

inline void plot_curve(int left, int top, int right, int bottom, int phase) {
    gfx_set_viewport(left, top, right, bottom);
    gfx_set_window(0, 1.2, 100, -1.2);
    gfx_set_color(4);
    gfx_move_to_w(0, std::sin(phase));
    for (int t = 1; t <= 100; ++t) gfx_line_to_w(t, std::sin(phase + t / 8.0) * (0.4 + t / 200.0));
    gfx_set_viewport_whole_screen();
}

inline void draw_test_screen(int detail) {
    static const char* const titles[6] = {"AC Volts In", "AC Volts Out", "Battery Volts",
                                          "Temperature", "UPS Status",   "Percent Load"};
    gridward::restore_main_background();
    gridward::frame_rect edges[gridward::panel_count];
    gridward::draw_panel_frames(edges);
    gfx_set_text_color(7);
    for (int p = 0; p < gridward::panel_count; ++p) {
        char title[16];
        std::snprintf(title, sizeof title, "%13s", titles[p]);
        gfx_set_text_position(p < 3 ? 5 : 15, 27 * (p % 3) + 11);
        gfx_out_text(title);
        if (p != 4) plot_curve(edges[p].left + 37, edges[p].top + 23, edges[p].right - 12, edges[p].bottom - 23, p);
    }
    if (detail) {
        gridward::draw_detail_frame();
        gfx_set_text_color(7);
        gfx_set_text_position(6, 49);
        gfx_out_text("  Temperature");
        plot_curve(156, 91, 508, 258, 3);
    }
    // A marker for the scenarios, on the top row, which neither the print nor the PCX covers.
    gfx_set_text_color(15);
    gfx_set_text_position(1, 1);
    gfx_out_text(detail ? "TEST DETAIL" : "TEST GRAPHS");
    std::vector<int>& px = drawn_screen();
    px.assign(640 * 350, 0);
    for (int y = 0; y < 350; ++y)
        for (int x = 0; x < 640; ++x) px[size_t(y * 640 + x)] = gfx_get_pixel(x, y);
}

inline int test_graphs(void* data, int code) {
    gridward::gridward_run& run = gridward::run_of(data);
    int detail = code == gridward::menu_analyse_saved_log;
    draw_test_screen(detail);
    for (;;) {
        uint16_t key = kit_read_key();
        if (key == 0x011B) break;
        if (key == 0x1900) gridward::print_screen(run, detail ? gridward::print_from_detail : gridward::print_from_overview);
    }
    gridward::restore_main_background();
    return 0;
}

inline void register_print_room(gridward::gridward_run& run) {
    gridward::register_action(run, gridward::menu_analyse_data_log, test_graphs);
    gridward::register_action(run, gridward::menu_analyse_saved_log, test_graphs);
}

inline void add_gridward(testing::test_pc& t) {
    t.add_program("PG", [] { return gridward::make_program({gridward::register_shell_actions, register_print_room}); },
                  0x1000);
}

// gridward started, the overview (code 11) or the detail (code 12) on the screen.
inline std::string open_graphs(int detail) {
    return std::string("wait-prompt\ntype \"pg\\r\"\nwait-screen \"Analyse GW_DAT.TXT\" 30s\nwait 6s\n") +
           (detail ? "key Down Enter\n" : "key Enter\n") + (detail ? "wait-screen \"TEST DETAIL\" 5s\n" : "wait-screen \"TEST GRAPHS\" 5s\n");
}

// Alt-P and the form up; then the keys that choose and accept.
inline std::string print_with(const std::string& keys) {
    return "key Alt-P\nwait-screen \"Print the screen\" 5s\n" + keys + "\nwait 2s\n";
}

// From field 0 (LPT1) to field `n`, then the select code.
inline std::string pick(int from, int n) {
    std::string keys = "key";
    for (int i = from; i < n; ++i) keys += " Tab";
    return keys + " 0x4605";
}

}  // namespace pc::print_test
