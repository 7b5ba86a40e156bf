#pragma once
// Alt-P on the analysis graphs: the "print_select" form asks where the picture
// goes; a printer port gets the screen in black and white as 8-pin dot graphics
// with a title and room for notes, a file gets it as a PCX picture.
#include <cstdint>

#include "pc/gfx/gfx.h"
#include "shell/room_state.h"

struct kit_window;

namespace gridward {

struct gridward_run;

// Who prints: the analysis overview or the detail graph. Each blanks its own
// columns of the printout.
enum print_caller { print_from_overview = 0, print_from_detail = 1 };

// The five variables of "print_select", bound to its fields 0 to 4 on the first
// print of a run; afterwards they offer what was chosen last.
struct print_choice : room_extension {
    int16_t print_lpt1 = 1;
    int16_t print_lpt2 = 0;
    int16_t print_lpt3 = 0;
    int16_t print_to_file = 0;
    char print_file_name[9] = "GRIDWARD";  // the PCX file's base name
    int bound = 0;
};

constexpr int print_first_row = 38, print_rows = 312, print_row_bytes = 80, print_bands = print_rows / 8;
constexpr int print_accepted = 6;  // the code of "< Print >"

// Shows the form and prints or exports the screen as chosen. Failures ring the
// bell only; the screen is left as it was.
void print_screen(gridward_run& run, int caller);

// The form's special-key function: F1 shows help chapter 9 over a saved copy of
// the help area (1, consumed); any other key, or no room for the copy, 0.
int print_form_key_handler(kit_window* w, uint16_t key);

// The printer port the choice names: 1 for LPT2, 2 for LPT3, else 0 (LPT1).
int print_port(const print_choice& choice);
// 1 when an INT 17h status says the printer can take the picture: not busy and
// selected, no time-out, I/O error or paper out.
int printer_ready(uint8_t status);
// Print row `row` (0 to 311) in black and white from its screen line's planes,
// with the caller's blank columns and marks; a set bit is a black dot.
void print_row_bits(const uint8_t planes[GFX_PLANES][GFX_PLANE_LINE_BYTES], int row, int caller,
                    uint8_t bits[print_row_bytes]);
// The printer stream of a converted picture, byte by byte to `put`.
using print_put = void (*)(void* data, uint8_t byte);
void send_print_stream(const uint8_t bits[print_rows][print_row_bytes], print_put put, void* data);

}  // namespace gridward
