/*
 * Drawing works on whole plane bytes: a colour index is split into its four bits, and each plane
 * gets its own through a mask or a fill byte. Coordinates are clipped or rejected first, because
 * at() checks no bounds. A call that gets past this raises the generation once, even if no pixel
 * ends up different.
 */
#include "pc/devices/ega_planes.h"

#include <algorithm>
#include <cstring>

namespace pc::devices {

uint8_t ega_planes::pixel(int x, int y) const {
    if (!inside(x, y)) return 0;
    int column = x >> 3;
    int shift = 7 - (x & 7);
    uint8_t c = 0;
    for (int k = 0; k < count; ++k) c = uint8_t(c | ((byte(k, y, column) >> shift & 1) << k));
    return c;
}

void ega_planes::set_pixel(int x, int y, uint8_t colour) {
    if (!inside(x, y)) return;
    uint8_t mask = uint8_t(0x80 >> (x & 7));
    for (int k = 0; k < count; ++k) {
        uint8_t& b = at(k, y, x >> 3);
        b = colour >> k & 1 ? uint8_t(b | mask) : uint8_t(b & ~mask);
    }
    ++generation_;
}

void ega_planes::xor_pixel(int x, int y, uint8_t colour) {
    if (!inside(x, y)) return;
    uint8_t mask = uint8_t(0x80 >> (x & 7));
    // Planes whose colour bit is 0 stay as they are, so a second identical call restores the
    // pixel.
    for (int k = 0; k < count; ++k)
        if (colour >> k & 1) at(k, y, x >> 3) ^= mask;
    ++generation_;
}

void ega_planes::fill_span(int y, int x1, int x2, uint8_t colour) {
    if (y < 0 || y >= height) return;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, width - 1);
    if (x1 > x2) return;
    int c1 = x1 >> 3, c2 = x2 >> 3;
    for (int k = 0; k < count; ++k) {
        uint8_t fill = colour >> k & 1 ? 0xFF : 0x00;
        for (int c = c1; c <= c2; ++c) {
            // Pixels 3 to 12 take masks 0x1F in byte 0 and 0xF8 in byte 1; when both ends share a
            // byte, both masks apply.
            uint8_t mask = 0xFF;
            if (c == c1) mask &= uint8_t(0xFF >> (x1 & 7));
            if (c == c2) mask &= uint8_t(0xFF << (7 - (x2 & 7)));
            uint8_t& b = at(k, y, c);
            b = uint8_t((b & ~mask) | (fill & mask));
        }
    }
    ++generation_;
}

void ega_planes::fill_rows(int y1, int y2, uint8_t colour) { fill_block(y1, y2, 0, row_bytes - 1, colour); }

void ega_planes::fill_block(int y1, int y2, int c1, int c2, uint8_t colour) {
    y1 = std::max(y1, 0);
    y2 = std::min(y2, height - 1);
    c1 = std::max(c1, 0);
    c2 = std::min(c2, row_bytes - 1);
    if (y1 > y2 || c1 > c2) return;
    for (int k = 0; k < count; ++k)
        for (int y = y1; y <= y2; ++y) std::memset(&at(k, y, c1), colour >> k & 1 ? 0xFF : 0x00, size_t(c2 - c1 + 1));
    ++generation_;
}

void ega_planes::put_cell_row(int y, int column, uint8_t bits, uint8_t fg, uint8_t bg) {
    if (y < 0 || y >= height || column < 0 || column >= row_bytes) return;
    for (int k = 0; k < count; ++k) {
        // With bits 0xF0, fg 4 and bg 1, plane 2 gets 0xF0, plane 0 gets 0x0F and the others 0.
        uint8_t on = fg >> k & 1 ? bits : 0, off = bg >> k & 1 ? uint8_t(~bits) : 0;
        at(k, y, column) = uint8_t(on | off);
    }
    ++generation_;
}

void ega_planes::copy_rows(int from, int to, int rows, int c1, int c2) {
    c1 = std::max(c1, 0);
    c2 = std::min(c2, row_bytes - 1);
    // Columns are clipped, but a row range that leaves the screen cancels the whole copy.
    if (rows <= 0 || c1 > c2 || from < 0 || to < 0 || from + rows > height || to + rows > height) return;
    for (int k = 0; k < count; ++k) {
        // memmove row by row, in the order that does not overwrite rows still to be read.
        for (int i = 0; i < rows; ++i) {
            // Three rows from 0 to 2 go last first, since writing row 2 early would destroy it
            // unread.
            int r = to < from ? i : rows - 1 - i;
            std::memmove(&at(k, to + r, c1), &at(k, from + r, c1), size_t(c2 - c1 + 1));
        }
    }
    ++generation_;
}

}  // namespace pc::devices
