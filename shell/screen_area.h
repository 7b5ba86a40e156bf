#pragma once
// A rectangle of the graphics screen copied into a DOS block for one operation,
// and its rows read back plane by plane (the print and the PCX export read the
// screen this way, so they see it as it was when they started).
#include <cstdint>

#include "pc/gfx/gfx.h"
#include "shell/frames.h"

namespace gridward {

// Copies `area` (the whole screen as drawing area, the mouse pointer hidden
// meanwhile) into a new DOS block: its segment, or 0 when DOS has no room.
uint16_t save_screen_area(const frame_rect& area);
// Puts a copy back with its top-left corner where it was taken.
void restore_screen_area(const frame_rect& area, uint16_t segment);
// The four planes of row `row` (from 0) of a copy `width_bytes` a plane line.
void read_area_row(uint16_t segment, int row, int width_bytes, uint8_t planes[GFX_PLANES][GFX_PLANE_LINE_BYTES]);

}  // namespace gridward
