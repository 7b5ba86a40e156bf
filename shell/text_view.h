#pragma once
// What the on-line session and the report viewer share around the text window
// of "on_line_screen": the bevelled frame drawn around it (drawn by the room
// that owns the frames, which lies above shell and hands its drawing in), the
// screen beneath the frame kept and put back, and the printing of the text.
struct kit_editor;

namespace gridward {

struct gridward_run;

// The text window of "on_line_screen".
kit_editor* text_view_editor(gridward_run& run);

// The drawing of the text-view frame; without it (or in the text modes) the
// window's own border frames the text.
void set_text_view_frame(gridward_run& run, void (*draw)());
// Paints "on_line_screen" with the frame around its text window; in graphics
// the screen beneath the frame is kept first.
void text_view_show(gridward_run& run);
// After "on_line_screen" has been removed: what lay beneath the frame comes back.
void text_view_frame_put_back(gridward_run& run);

// Prints the whole text on PRN, a form feed after it; a critical error fails the
// write instead of asking. 1 when printed, else 0 after "Printer not ready!" or
// "Printer error!".
int print_text_view(gridward_run& run, kit_editor* text);

}  // namespace gridward
