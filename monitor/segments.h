#pragma once
// The monitor's seven-segment digits: which segments each digit lights, where
// each segment lies beside the digit's reference point, and the drawing of a
// digit and of a number in a panel.
#include <cstdint>

namespace gridward {

enum segment {
    seg_top,
    seg_upper_left,
    seg_upper_right,
    seg_middle,
    seg_lower_left,
    seg_lower_right,
    seg_bottom,
    segment_count,
};

// A filled rectangle from (x + x1, y + y1) to (x + x2, y + y2), in the window
// coordinates of draw_number.
struct segment_rect {
    double x1, y1, x2, y2;
};

extern const segment_rect segment_rects[segment_count];
extern const segment_rect decimal_point_rect;
// 1 where the digit lights the segment (the 6 has no top, the 9 no bottom).
extern const uint8_t digit_segments[10][segment_count];

constexpr int segment_lit = 2;    // green: the shell remaps palette entry 2
constexpr int segment_unlit = 0;  // black

// Draws every segment of `digit` (0-9) and its decimal point, lit or unlit, so
// the new digit covers whatever was there. The window must be set.
void draw_digit(int digit, int decimal_point, double x, double y);

// Draws a text of digits with at most one "." in the current drawing area,
// right-aligned for four digits; a "." lights the decimal point of the digit
// after it. 0 and nothing drawn when the text holds any other character.
int draw_number(const char* text);

// The digits draw_number draws for `text`; -1 when it draws nothing.
int number_digits(const char* text);

// Blanks (colour 0) the places of the digits of every number of up to four
// digits in the current drawing area, decimal points included, and nothing
// beside them: a number of another count of digits is then drawn on black.
void clear_number(void);

}  // namespace gridward
