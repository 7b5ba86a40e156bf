#pragma once
// The graphics screen below the top text row, rows 14 to 349, as a 16-colour
// PCX picture of four bit planes in the program directory.
#include <cstdint>

namespace gridward {

struct gridward_run;

constexpr int pcx_header_size = 128;
constexpr int pcx_first_row = 14, pcx_rows = 336;
// A plane line of 80 bytes encodes to at most twice that.
constexpr int pcx_max_line = 2 * 80;

// The 128-byte header: 640 x 336, 4 planes of 80 bytes a line, the palette.
void pcx_header(uint8_t header[pcx_header_size]);
// Encodes one plane line: runs of at most 63 equal bytes as C0h + length and the
// byte; a byte alone as itself when it is 6Fh or less, else as C1h and the byte.
// The bytes written to `out` (at most 2 n).
int pcx_encode_line(const uint8_t* line, int n, uint8_t* out);

// Writes `base_name` + ".pcx" in the program directory. Only the bell when the
// name is refused, the file cannot be made or DOS has no room for the copy of
// the screen (the file then stays, empty).
void export_pcx(gridward_run& run, const char* base_name);

}  // namespace gridward
