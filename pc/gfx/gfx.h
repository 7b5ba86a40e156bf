#pragma once
// The graphics library for the EGA's 640 x 350 16-colour mode: video mode set and
// query, palette remapping, clip region, drawing area (viewport) with an optional
// real-coordinate window, drawing colour, lines, rectangles, flood fill, pixels,
// text with the 8 x 14 code page 437 font, images of pixel rectangles, and the
// planes of a screen line. Plain functions; every int result is GFX_OK or one of
// the negative GFX_ERR codes.
//
// Coordinates
// - Pixel coordinates count from the top-left corner of the drawing area (the
//   whole screen until gfx_set_viewport says otherwise); rectangles include both
//   corners. Everything drawn is clipped to the drawing area and to the clip region.
// - A window (gfx_set_window) gives the drawing area's edges real values: the
//   left and right edges the x values, the top and bottom edges the y values, in
//   either direction. A real point (x, y) lies on pixel
//       px = floor((x - left) * (width - 1) / (right - left) + 0.5)
//       py = floor((y - top) * (height - 1) / (bottom - top) + 0.5)
//   of the drawing area (width and height in pixels): the edges' values land on
//   the first and last pixels and halves round up. The *_w calls take real
//   coordinates, round their end points this way, then draw as the pixel calls.
//   Setting the drawing area removes the window.
// - A line is drawn pixel for pixel as if it were not clipped; clipping only
//   leaves pixels out. From each pixel column (or row, for a steep line) it takes
//   the row nearest to the exact line, halves away from the start point.
// - Text positions are screen positions (a text row and column, counted from 1,
//   is the cell of pixels x 8(column-1) .. 8 column-1 and y 14(row-1) .. 14 row-1)
//   and text is clipped by the clip region only: the drawing area neither moves nor
//   cuts it. Each character paints its whole cell, the glyph in the text colour on
//   colour 0.
// - The planes of a screen line (gfx_read_line_planes) use screen rows.
//
// Image blocks: a 4-byte header of two little-endian words, width x 4 and height,
// then for each row the four planes (plane 0 to 3), ceil(width / 8) bytes each,
// bit 7 the leftmost pixel; bits past the width are 0. A 584 x 122 image takes
// 35628 bytes. Blocks live in PC memory (a DOS block) and may be larger than
// 64 KiB: the block's address is its start and the rest follows linearly.
#include "pc/machine/memory.h"

enum gfx_result {
    GFX_OK = 0,
    GFX_ERR_MODE = -1,       // the adapter refused the mode, or the call needs graphics mode
    GFX_ERR_ARGUMENT = -2,   // a colour, level, coordinate range or image header that cannot be
    GFX_ERR_NO_WINDOW = -3,  // a real-coordinate call without a window
    GFX_ERR_ADAPTER = -4,    // the adapter has no such feature (a palette on CGA or MDA)
};

// Video modes, numbered as the BIOS numbers them.
enum gfx_mode {
    GFX_MODE_COLOR_TEXT = 0x03,  // 80 x 25 colour text
    GFX_MODE_MONO_TEXT = 0x07,   // 80 x 25 monochrome text
    GFX_MODE_EGA_HIRES = 0x10,   // 640 x 350, 16 colours
};

enum gfx_adapter { GFX_ADAPTER_EGA = 1, GFX_ADAPTER_CGA = 2, GFX_ADAPTER_MDA = 3 };

constexpr int GFX_SCREEN_WIDTH = 640, GFX_SCREEN_HEIGHT = 350;
constexpr int GFX_CELL_WIDTH = 8, GFX_CELL_HEIGHT = 14;
constexpr int GFX_PLANES = 4, GFX_PLANE_LINE_BYTES = 80;

struct gfx_video_config {
    int mode;                      // the BIOS video mode now
    int adapter;                   // gfx_adapter
    int graphics;                  // 1 in a graphics mode
    int x_pixels, y_pixels;        // 640 x 350 in graphics mode, 0 in text modes
    int text_columns, text_rows;   // 80 x 25
    int colors;                    // 16, or 2 on the monochrome adapter
};

// ---- modes and palette ----
// Sets a video mode; GFX_ERR_MODE when the adapter refuses it. Every mode set
// (accepted) starts the library afresh: the whole screen as drawing area and clip
// region, no window, drawing and text colour 15, text at row 1 column 1, the
// current position at (0, 0), the standard palette.
int gfx_set_video_mode(int mode);
void gfx_get_video_config(gfx_video_config* config);
// Palette entry `index` (0-15) becomes red, green, blue on the 0-63 scale. The
// EGA only; in text mode too.
int gfx_remap_palette(int index, int red, int green, int blue);

// ---- clip region, drawing area, window ----
// Screen coordinates, corners included, in either order; cut to the screen.
int gfx_set_clip_region(int x1, int y1, int x2, int y2);
// The drawing area in screen coordinates; drawing is clipped to it.
int gfx_set_viewport(int x1, int y1, int x2, int y2);
int gfx_set_viewport_whole_screen(void);
// Real values of the drawing area's left, top, right and bottom edges.
// GFX_ERR_ARGUMENT (and no window) when left equals right or top equals bottom.
int gfx_set_window(double left, double top, double right, double bottom);
// The pixel of the drawing area a real point falls on (the rule above).
int gfx_window_to_pixel(double x, double y, int* px, int* py);

// ---- drawing ----
int gfx_set_color(int color);  // 0-15
int gfx_get_color(void);
int gfx_move_to(int x, int y);
int gfx_line_to(int x, int y);  // from the current position, which then moves there
int gfx_line(int x1, int y1, int x2, int y2);
int gfx_rectangle(int x1, int y1, int x2, int y2);       // the border
int gfx_fill_rectangle(int x1, int y1, int x2, int y2);  // border and inside
int gfx_move_to_w(double x, double y);
int gfx_line_to_w(double x, double y);
int gfx_line_w(double x1, double y1, double x2, double y2);
int gfx_rectangle_w(double x1, double y1, double x2, double y2);
int gfx_fill_rectangle_w(double x1, double y1, double x2, double y2);
// Fills, in the drawing colour, every pixel reached from (x, y) through
// horizontal and vertical neighbours without crossing a pixel of colour
// `boundary` or leaving the clipped drawing area. Nothing when (x, y) itself has
// the boundary colour.
int gfx_flood_fill(int x, int y, int boundary);
int gfx_set_pixel(int x, int y);  // in the drawing colour
// The colour index at (x, y), or GFX_ERR_ARGUMENT outside the screen.
int gfx_get_pixel(int x, int y);

// ---- text ----
int gfx_set_text_position(int row, int column);  // counted from 1
int gfx_set_text_pixel_position(int x, int y);   // top-left pixel of the first character
int gfx_set_text_color(int color);
// Draws the characters up to the NUL, every byte a glyph; the text position moves
// on by 8 pixels a character.
int gfx_out_text(const char* text);

// ---- images and planes ----
// Bytes of an image block of the rectangle; GFX_ERR_ARGUMENT when it is wider or
// taller than the screen.
long gfx_image_size(int x1, int y1, int x2, int y2);
// Copies the rectangle's pixels into the block (pixels off the screen read 0).
int gfx_get_image(int x1, int y1, int x2, int y2, pc::far_ptr block);
// Puts an image back with its top-left corner at (x, y), clipped.
int gfx_put_image(int x, int y, pc::far_ptr block);
// The four planes of screen line y, 80 bytes each.
int gfx_read_line_planes(int y, unsigned char planes[GFX_PLANES][GFX_PLANE_LINE_BYTES]);
