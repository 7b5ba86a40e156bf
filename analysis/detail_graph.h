#pragma once
// One graph of the analysis drawn large over the overview, in a window whose
// background is kept and put back when the user leaves it.
namespace gridward {

struct analysis_view;

// Graph g (0-5) until Esc or a right or middle click. Without memory for the
// window's background only the bell sounds. After a print the background is
// gone, so the overview is drawn again in full on leaving.
void show_detail_graph(analysis_view& view, int g);

}  // namespace gridward
