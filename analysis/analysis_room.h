#pragma once
// The analysis room: menu codes 11 (GW_DAT.TXT) and 12 (GW_DAT.SAV) load a
// data log and show its graphs.
namespace gridward {

struct gridward_run;

// The menu action: code 11 analyses GW_DAT.TXT, any other GW_DAT.SAV. Every
// failure is a message box of 2 seconds with a beep; 0 in every case.
int analyse_data_log(gridward_run& run, int code);

void register_analysis_actions(gridward_run& run);

}  // namespace gridward
