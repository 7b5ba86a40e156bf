#pragma once
// The six graphs of the analysis: their titles, which reading each draws, their
// scales and labels, and the text and mouse helpers the overview and the detail
// view share.
#include <cstdint>

#include "analysis/data_log.h"

namespace gridward {

constexpr int graph_count = 6;
constexpr int status_graph = 4;  // "UPS Status": a text, no curve

enum { graph_text_colour = 7, graph_curve_colour = 4 };

const char* graph_title(int g);
// The reading of graph g in a sample (0 for the status graph).
double graph_value(const analysis_sample& s, int g);
// The scale's top and bottom values.
void graph_scale(const analysis_summary& summary, int g, double& top, double& bottom);
// A scale value as its graph labels it: "%4d", or "%4.1f" for the battery.
void format_scale_value(int g, double value, char* out, int size);
// The two lines of the unit label ("" for a line without one).
void graph_unit_lines(const analysis_summary& summary, int g, char line1[4], char line2[4]);

// Text in colour 7 at a screen cell, row and column counted from 1.
void put_text(int row, int column, const char* text);

// Help topic `topic` over a saved copy of the help area, put back after; no
// help (only the bell) when there is no memory for the copy.
void show_graph_help(int topic);

// The mouse event record: its pointer and button bits, read and then cleared.
struct graph_click {
    int x, y;
    int left, right_or_middle;
};
graph_click take_mouse_event();
void clear_mouse_event();
// Waits until no mouse button is held, then clears the record: a view left by a
// button press leaves its release to nobody.
void wait_buttons_released();

}  // namespace gridward
