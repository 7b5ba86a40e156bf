#pragma once
// The analysis graphs: an overview of six panels over the whole monitoring
// time, and from it a detail view of one graph (detail_graph.h).
#include "analysis/data_log.h"
#include "shell/frames.h"

struct kit_window;

namespace gridward {

struct gridward_run;

// The screen print and PCX export, called with 0 from the overview and 1 from a
// detail view; null until it is wired in (analysis_room.cpp), and Alt-P then
// does nothing.
using print_hook = int (*)(gridward_run& run, int from_detail);

// What the graphs draw from, and what they draw on.
struct analysis_view {
    const analysis_summary* summary = nullptr;
    sample_table table;
    frame_rect panel_edges[panel_count] = {};
    kit_window* title_screen = nullptr;  // "bottom_screen", painted again after a full redraw
    gridward_run* run = nullptr;
    print_hook print = nullptr;
};

// The six frames, their titles, axes and scales, and the curves.
void draw_overview(analysis_view& view);
// One curve into the drawing area now set; nothing for the status graph.
void plot_graph(const analysis_view& view, int g);
// The overview and its keys until Esc (or a right or middle click), then the
// main background again.
void show_analysis_graphs(analysis_view& view);

// The plot area of panel p, inside its frame's inner rectangle.
frame_rect panel_plot_area(const analysis_view& view, int p);

}  // namespace gridward
