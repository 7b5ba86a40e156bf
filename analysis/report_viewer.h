#pragma once
// The report viewer (codes 13 and 14): the power-quality event log PWR_LOG.TXT,
// or a saved session transcript, shown read-only in the text window of
// "on_line_screen", then deleted, kept or printed.
namespace gridward {

struct gridward_run;

// Codes 13 and 14.
void register_report_viewer_actions(gridward_run& run);

}  // namespace gridward
