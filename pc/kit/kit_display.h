#pragma once
// The kit's display: one driver per video mode, the text grid of 80 x 25 cells it
// draws on, the monochrome attribute map, and saved screen areas. Cells are
// counted from 0 here (row 0..24, column 0..79); an attribute byte holds the
// background in its high nibble and the foreground in its low nibble.
// In graphics mode a cell is 8 x 14 pixels and the adapter's character shadow
// learns every cell drawn, so the screen reads as text in every mode.
#include <cstdint>

enum kit_driver {
    KIT_DRIVER_EGA_GRAPHICS = 1,  // mode 10h, cells drawn with the 8 x 14 font
    KIT_DRIVER_COLOR_TEXT = 2,    // mode 3, video memory at B800h
    KIT_DRIVER_MONO_TEXT = 3,     // mode 7, video memory at B000h, attributes mapped
};

constexpr int KIT_ROWS = 25, KIT_COLUMNS = 80;

// 1 when the driver fits the video mode now set, else 0 (and no display).
int kit_open_display(int driver);
// Closes the display; a mouse handler of the kit is taken off the driver.
void kit_close_display(void);
// The open driver, or 0.
int kit_display_driver(void);
// Monochrome only: what attribute `attr` shows as (background 0..15, foreground 0..15).
void kit_map_attribute(uint8_t attr, uint8_t background, uint8_t foreground);
// Windows may be loaded from a screen file only after this.
void kit_enable_screen_files(void);
int kit_screen_files_enabled(void);

// One cell, and a run of `width` cells from `text` padded with blanks (width < 0:
// the text's length). Cells off the grid are left out.
void kit_put_cell(int row, int col, uint8_t ch, uint8_t attr);
void kit_put_text(int row, int col, const char* text, int width, uint8_t attr);

// The cells of rows top..bottom and columns left..right, kept in a DOS block
// (graphics mode: their pixels). `segment` 0: no memory, nothing kept.
struct kit_area {
    int top = 0, left = 0, bottom = -1, right = -1;
    uint16_t segment = 0;
};
kit_area kit_save_area(int top, int left, int bottom, int right);
// Puts the area back exactly as it was and releases its block.
void kit_restore_area(kit_area* area);
