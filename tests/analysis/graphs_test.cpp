// The curves, pixel for pixel: where they lie, what is cut off, what a scale of
// no height and a log of one sample draw; and the full redraw after a print.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "analysis/detail_graph.h"
#include "analysis/graphs.h"
#include "pc/crt/crt.h"
#include "pc/gfx/gfx.h"
#include "shell/gridward_run.h"
#include "tests/analysis/analysis_records.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

using gridward::analysis_view;
using gridward::frame_rect;

constexpr int red = 4;

// Loads `file` in a program, draws the overview and runs `then`; keeps the pixels.
struct drawn {
    std::vector<int> pixels;
    int at(int x, int y) const { return pixels[size_t(y * 640 + x)]; }
    int reds(const frame_rect& r) const {
        int n = 0;
        for (int y = r.top; y <= r.bottom; ++y)
            for (int x = r.left; x <= r.right; ++x) n += at(x, y) == red;
        return n;
    }
    int reds_outside(const std::vector<frame_rect>& areas) const {
        int n = 0;
        for (int y = 0; y < 350; ++y)
            for (int x = 0; x < 640; ++x) {
                bool inside = false;
                for (const frame_rect& r : areas)
                    inside = inside || (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom);
                n += !inside && at(x, y) == red;
            }
        return n;
    }
};

drawn draw(const std::string& file, std::function<void(analysis_view&)> then = {}, const std::string& keys = "",
           char unit = 'C') {
    drawn d;
    testing::test_pc t;
    t.write_file("GW_DAT.TXT", file);
    t.add_program("DRAW", [&](int, char**) {
        gfx_set_video_mode(GFX_MODE_EGA_HIRES);
        gridward::data_log_reader log;
        if (gridward::open_data_log("C:\\GW_DAT.TXT", log) != gridward::data_log_ok) return 1;
        gridward::analysis_summary summary;
        gridward::read_samples(log, unit, summary);
        analysis_view view;
        view.summary = &summary;
        view.table = log.table;
        gridward::draw_overview(view);
        if (then) then(view);
        d.pixels.resize(640 * 350);
        for (int y = 0; y < 350; ++y)
            for (int x = 0; x < 640; ++x) d.pixels[size_t(y * 640 + x)] = gfx_get_pixel(x, y);
        gridward::release_samples(log.table);
        return 0;
    });
    EXPECT_EQ(t.run("wait-prompt\ntype \"draw\\r\"\nwait 2s\n" + keys + "wait-prompt 30s\n"), 0) << t.failure();
    EXPECT_EQ(t.pc().k.last_exit_code() & 0xFF, 0);
    return d;
}

// Plot areas: (x1 + 51, y1 + 35) to (x1 + 181, y1 + 90) of each panel.
frame_rect plot_area(int p) {
    int x1 = 216 * (p % 3), y1 = 42 + 140 * (p / 3);
    return {x1 + 51, y1 + 35, x1 + 181, y1 + 90};
}

TEST(analysis_graphs, curves_run_from_the_left_edge_at_their_value_and_stay_in_their_plot_areas) {
    // Two records twelve hours apart in a 24-hour log: half the width.
    std::vector<testing::log_record> v(2);
    v[1].stamp = "0311000000";
    drawn d = draw(testing::data_log(v));
    std::vector<frame_rect> areas;
    for (int p = 0; p < 6; ++p) areas.push_back(plot_area(p));
    EXPECT_EQ(d.reds_outside(areas), 0);
    EXPECT_EQ(d.reds(plot_area(4)), 0) << "the status panel has no curve";
    // AC in: 230 of 0..230 is the top row, from the left edge to the middle.
    frame_rect a = plot_area(0);
    EXPECT_EQ(d.at(a.left, a.top), red);
    EXPECT_EQ(d.at(a.left + 65, a.top), red);
    EXPECT_NE(d.at(a.left + 67, a.top), red);
    // Load: 45 of 0..125 lies 45/125 of the way up.
    frame_rect l = plot_area(5);
    int y = l.bottom - int(45.0 / 125 * (l.bottom - l.top) + 0.5);
    EXPECT_EQ(d.at(l.left + 10, y), red);
}

TEST(analysis_graphs, one_sample_draws_no_line_and_a_flat_scale_lies_on_its_axis) {
    drawn one = draw(testing::data_log({testing::log_record{}}));
    for (int p = 0; p < 6; ++p) EXPECT_EQ(one.reds(plot_area(p)), 0) << p;

    // Every sample 0 V: the AC scales are 0 to 0, the curves lie on the bottom row.
    std::vector<testing::log_record> v(2);
    v[0].ac_in = v[1].ac_in = v[0].ac_out = v[1].ac_out = "0000";
    v[1].stamp = "0310180000";
    drawn flat = draw(testing::data_log(v));
    for (int p : {0, 1}) {
        frame_rect a = plot_area(p);
        EXPECT_EQ(flat.reds(a), flat.reds({a.left, a.bottom, a.right, a.bottom})) << p;
        EXPECT_GT(flat.reds(a), 30) << p;  // six hours of the day: a quarter of the width
    }
}

TEST(analysis_graphs, what_lies_above_the_scale_or_after_the_period_is_cut_off) {
    // 80 degrees first, then 30; the last record two days on in a one-day log.
    std::vector<testing::log_record> v(3);
    v[0].temperature = "0080";
    v[1].temperature = v[2].temperature = "0030";
    v[1].stamp = "0310130000";
    v[2].stamp = "0312120000";
    drawn d = draw(testing::data_log(v));
    std::vector<frame_rect> areas;
    for (int p = 0; p < 6; ++p) areas.push_back(plot_area(p));
    EXPECT_EQ(d.reds_outside(areas), 0);
    frame_rect t = plot_area(3);
    // The line from 80 comes down into the area at its top row, not at the left edge.
    EXPECT_NE(d.at(t.left, t.top), red);
    EXPECT_GT(d.reds({t.left, t.top, t.right, t.top}), 0);
    // The AC curve reaches the right edge (the rest is beyond it).
    frame_rect a = plot_area(0);
    EXPECT_EQ(d.at(a.right, a.top), red);
}

TEST(analysis_graphs, a_temperature_below_zero_is_cut_off_at_the_bottom_of_its_plot_and_nothing_leaves_it) {
    // The scale's bottom is 0 C or 32 F: -5 C (23 F) lies below it. The curve is
    // cut off at the plot's bottom edge as a value above the top is at its top:
    // while the readings are below, nothing is drawn, and nothing below the plot.
    struct row {
        std::vector<const char*> temperatures;  // six hours apart
        char unit;
        bool all_below;
    };
    const row rows[] = {
        {{"-005", "-005"}, 'C', true},
        {{"-005", "-005"}, 'F', true},
        {{"-040", "-999"}, 'C', true},
        {{"0030", "-005", "-005", "0030"}, 'C', false},
        {{"0030", "-005", "-005", "0030"}, 'F', false},
    };
    for (const row& r : rows) {
        std::vector<testing::log_record> v(r.temperatures.size());
        for (size_t i = 0; i < v.size(); ++i) {
            char stamp[16];
            std::snprintf(stamp, sizeof stamp, "0310%02d0000", int(6 * i));
            v[i].stamp = stamp;
            v[i].temperature = r.temperatures[i];
        }
        drawn d = draw(testing::data_log(v), {}, "", r.unit);
        std::string what = std::string(r.temperatures[1]) + " " + r.unit;
        std::vector<frame_rect> areas;
        for (int p = 0; p < 6; ++p) areas.push_back(plot_area(p));
        EXPECT_EQ(d.reds_outside(areas), 0) << what;
        frame_rect t = plot_area(3);
        // 6 h to 12 h of the day, with the readings below the scale.
        int x6 = t.left + (t.right - t.left) / 4, x12 = t.left + (t.right - t.left) / 2;
        EXPECT_EQ(d.reds({x6 + 2, t.top, x12 - 2, t.bottom}), 0) << what;
        if (r.all_below) {
            EXPECT_EQ(d.reds(t), 0) << what;
        } else {
            // Down from 30 to the bottom edge, and back up from it.
            EXPECT_GT(d.reds({t.left, t.bottom, t.right, t.bottom}), 0) << what;
            EXPECT_GT(d.reds({t.left, t.top, x6, t.bottom}), 0) << what;
            EXPECT_GT(d.reds({x12, t.top, x12 + (x12 - x6), t.bottom}), 0) << what;
        }
        // The other curves are untouched by it.
        EXPECT_EQ(d.at(plot_area(0).left, plot_area(0).top), red) << what;
    }
}

TEST(analysis_graphs, a_print_from_the_detail_view_gives_up_its_background_and_the_overview_is_redrawn) {
    static int prints;
    static int views[4];
    prints = 0;
    bool covered_after_print = false;
    drawn d = draw(
        testing::data_log(testing::minute_records(20)),
        [&](analysis_view& view) {
            view.print = [](gridward::gridward_run&, int from_detail) {
                views[prints++ % 4] = from_detail;
                // A print selection of its own would stand here.
                gfx_set_color(2);
                gfx_fill_rectangle(200, 100, 440, 200);
                return 0;
            };
            gridward::gridward_run run;
            view.run = &run;
            gridward::show_detail_graph(view, 0);
            covered_after_print = gfx_get_pixel(300, 150) == 2;
        },
        "key Alt-P\nwait 1s\nkey Alt-P\nwait 1s\nkey Esc\n");
    EXPECT_EQ(prints, 2);
    EXPECT_EQ(views[0], 1);
    EXPECT_EQ(views[1], 1);
    EXPECT_FALSE(covered_after_print);
    // Drawn again in full: panel 1's frame and curve where the print had been.
    EXPECT_EQ(d.at(216, 42), 7);
    EXPECT_EQ(d.at(300, 150), 0);
    EXPECT_GT(d.reds(plot_area(1)), 0);
}

TEST(analysis_graphs, leaving_the_detail_view_puts_its_background_back_pixel_for_pixel) {
    std::vector<int> before;
    drawn d = draw(
        testing::data_log(testing::minute_records(20)),
        [&](analysis_view& view) {
            for (int y = 0; y < 350; ++y)
                for (int x = 0; x < 640; ++x) before.push_back(gfx_get_pixel(x, y));
            gridward::show_detail_graph(view, 2);
        },
        "key F10\nkey Esc\n");
    ASSERT_EQ(before.size(), d.pixels.size());
    EXPECT_TRUE(before == d.pixels);
}

}  // namespace
}  // namespace pc
