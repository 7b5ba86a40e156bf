#pragma once
// The about screen and the exit's question.
namespace gridward {

struct gridward_run;

// Codes 15 and 16.
void register_about_exit_actions(gridward_run& run);

}  // namespace gridward
