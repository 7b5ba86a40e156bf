#include "monitor/segments.h"

#include "pc/gfx/gfx.h"

namespace gridward {

const segment_rect segment_rects[segment_count] = {
    {1, 0, 14, 1},       // top
    {0, 3, 1, 14},       // upper left
    {14, 3, 15, 14},     // upper right
    {3, 15, 12, 15.5},   // middle
    {0, 16, 1, 28},      // lower left
    {14, 17, 15, 28},    // lower right
    {1, 30, 14, 31},     // bottom
};

const segment_rect decimal_point_rect = {-3, 30, -2, 31};

const uint8_t digit_segments[10][segment_count] = {
    {1, 1, 1, 0, 1, 1, 1},  // 0
    {0, 0, 1, 0, 0, 1, 0},  // 1
    {1, 0, 1, 1, 1, 0, 1},  // 2
    {1, 0, 1, 1, 0, 1, 1},  // 3
    {0, 1, 1, 1, 0, 1, 0},  // 4
    {1, 1, 0, 1, 0, 1, 1},  // 5
    {0, 1, 0, 1, 1, 1, 1},  // 6
    {1, 0, 1, 0, 0, 1, 0},  // 7
    {1, 1, 1, 1, 1, 1, 1},  // 8
    {1, 1, 1, 1, 0, 1, 0},  // 9
};

namespace {

void fill_segment(const segment_rect& s, int lit, double x, double y) {
    gfx_set_color(lit ? segment_lit : segment_unlit);
    gfx_fill_rectangle_w(x + s.x1, y + s.y1, x + s.x2, y + s.y2);
}

// The window over the drawing area: digits are laid out in these units.
constexpr double window_left = -3, window_top = -4, window_right = 84, window_bottom = 68;
constexpr double first_x = 4, digit_pitch = 20, digit_y = 3;
constexpr int widest_number = 4;

// Where the first digit of a number of n digits stands: right-aligned for four.
double first_digit_x(int n) { return first_x + 8 * (widest_number - n); }

}  // namespace

void draw_digit(int digit, int decimal_point, double x, double y) {
    if (digit < 0 || digit > 9) return;
    for (int s = 0; s < segment_count; ++s) fill_segment(segment_rects[s], digit_segments[digit][s], x, y);
    fill_segment(decimal_point_rect, decimal_point, x, y);
}

int number_digits(const char* text) {
    int n = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == '.') continue;
        if (*p < '0' || *p > '9') return -1;
        ++n;
    }
    return n;
}

void clear_number(void) {
    gfx_set_window(window_left, window_top, window_right, window_bottom);
    // From the decimal point of the leftmost first digit to the right edge of
    // the last digit, which all counts share; the rows of a digit. The label
    // below and the frame's border to the right stay.
    double left = first_digit_x(widest_number) + decimal_point_rect.x1;
    double right = first_x + digit_pitch * (widest_number - 1) + segment_rects[seg_upper_right].x2;
    gfx_set_color(segment_unlit);
    gfx_fill_rectangle_w(left, digit_y + segment_rects[seg_top].y1, right, digit_y + segment_rects[seg_bottom].y2);
}

int draw_number(const char* text) {
    gfx_set_window(window_left, window_top, window_right, window_bottom);
    int n = number_digits(text);
    if (n < 0) return 0;
    double x = first_digit_x(n);
    int point = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == '.') {
            point = 1;
            continue;
        }
        draw_digit(*p - '0', point, x, digit_y);
        point = 0;
        x += digit_pitch;
    }
    return 1;
}

}  // namespace gridward
