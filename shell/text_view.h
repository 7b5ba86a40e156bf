#pragma once
// What the on-line session and the report viewer share around the text window
// of "on_line_screen": the bevelled frame drawn around it in graphics, the
// screen beneath the frame kept and put back, and the printing of the text.
#include <cstdint>

#include "pc/crt/crt.h"

struct kit_editor;

namespace gridward {

struct gridward_run;

// What the text view keeps for the whole run (the run's `text_view`).
struct text_view_state {
    // The DOS block holding the screen beneath the frame while it is up (0: none).
    uint16_t under_frame = 0;
    // The critical-error handler that fails the call, registered once.
    pc::far_ptr fail_handler;
};

// The text window of "on_line_screen".
kit_editor* text_view_editor(gridward_run& run);

// Paints "on_line_screen"; in graphics the screen beneath the text-view frame
// is kept first and the frame drawn around the text window (in the text modes
// the window's own border frames the text).
void text_view_show(gridward_run& run);
// After "on_line_screen" has been removed: what lay beneath the frame comes back.
void text_view_frame_put_back(gridward_run& run);

// Prints the whole text on PRN, a form feed after it; a critical error fails the
// write instead of asking. 1 when printed, else 0 after "Printer not ready!" or
// "Printer error!".
int print_text_view(gridward_run& run, kit_editor* text);

}  // namespace gridward
