#pragma once
// The UPS's two access codes are settings, not part of the programs: both
// gridward and gwlog read them from GW_CODES.TXT in the program directory. A
// missing file, line or malformed value leaves the default (5173 for parameter
// writes, 853 for OFF). The programs never print, show or log the codes.
//
//   PARAMETER=5173
//   OFF=853
#include "common/file_names.h"
#include "common/ups_protocol.h"

// `program_dir` ends with a backslash. Returns 1 when the file was read, 0 when
// it is missing (the codes are then the defaults).
int load_ups_access_codes(const char* program_dir, ups_access_codes& codes);
