#pragma once
// The files of the program directory, named once for the three programs, and
// the paths built from it. The program directory is the path a program was
// started by, so every file is found beside the program, wherever the user is.

constexpr char cnf_file_name[] = "GRIDWARD.CNF";         // the configuration record
constexpr char screen_file_name[] = "GRIDWARD.SCR";      // gridward's screens
constexpr char logo_file_name[] = "GRIDWARD.LGO";        // gridward's logo images
constexpr char help_file_name[] = "GRIDWARD.HLP";        // gridward's help chapters
constexpr char data_log_file_name[] = "GW_DAT.TXT";      // gwlog's readings of this run
constexpr char data_save_file_name[] = "GW_DAT.SAV";     // the readings of the run before
constexpr char event_log_file_name[] = "PWR_LOG.TXT";    // gwlog's events and alarms
constexpr char ups_codes_file_name[] = "GW_CODES.TXT";   // the UPS's two access codes
constexpr char macro_file_extension[] = ".GWM";          // shutdown macros, for gwmacro

// The start path in upper case, cut after its last backslash: "" when it has
// none or when it does not fit in `size` bytes.
void program_directory(const char* start_path, char* out, int size);

// `dir` (ending with a backslash), `name` and `extension` into `out`: 1 when the
// path fits in `size` bytes, else 0 with `out` "".
int program_path(char* out, int size, const char* dir, const char* name, const char* extension = "");

// 1 when the last part of `name` (after any "\", "/" or ":") names one of DOS's
// devices, in any case and with or without an extension: "AUX", "com1.pcx",
// "CLOCK$.TXT". DOS opens the device for such a name in every directory, so a
// file of that name can never be written or read; a name typed for a file is
// refused with it.
int dos_device_name(const char* name);
