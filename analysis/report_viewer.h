#pragma once
// The report viewer (codes 13 and 14): the power-quality event log PWR_LOG.TXT,
// or a saved session transcript, shown read-only in the text window of
// "on_line_screen", then deleted, kept or printed.
namespace gridward {

struct gridward_run;

// Codes 13 and 14; also hands the text-view frame to the session, which shares
// the window and cannot reach the frames itself.
void register_report_viewer_actions(gridward_run& run);

}  // namespace gridward
