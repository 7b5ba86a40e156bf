#pragma once
// The on-line session with the UPS (code 22): a terminal on the UPS's command
// line in the text window of "on_line_screen", with the resident monitor
// suspended around it, and the transcript saved to a .TXT file or printed.
namespace gridward {

struct gridward_run;

constexpr int session_name_size = 9;  // at most 8 characters and the NUL
constexpr int transcript_path_size = 80;

// Code 22.
void register_session_actions(gridward_run& run);

}  // namespace gridward
