/*
 * Keeps for each cell a newest-first list of the characters drawn there, which note extends,
 * scroll moves and clear empties. read tests those candidates against the pixels and reports the
 * first exact match. Each change to the lists raises generation_, which together with the planes'
 * own generation tells read whether its last result still holds.
 */
#include "pc/devices/char_shadow.h"

#include <algorithm>

#include "pc/devices/video_font.h"

namespace pc::devices {

void char_shadow::note(int row, int col, uint8_t ch, uint8_t fg, uint8_t bg) {
    if (row < 0 || row >= rows || col < 0 || col >= columns) return;
    history& h = cell(row, col);
    entry e{ch, uint8_t(fg & 15), uint8_t(bg & 15), true};
    if (h[0] == e) return;
    // Move the entry to the front; an older copy of it goes, the oldest falls off.
    auto same = std::find(h.begin(), h.end(), e);
    // `last` is the slot to overwrite. With A, B, C stored, noting C again gives C, A, B; a new
    // character pushes out the final slot instead.
    auto last = same == h.end() ? h.end() - 1 : same;
    std::move_backward(h.begin(), last, last + 1);
    h[0] = e;
    ++generation_;
}

void char_shadow::clear() {
    cells_.fill(history{});
    ++generation_;
}

void char_shadow::scroll(int top, int left, int bottom, int right, int lines, bool up) {
    bottom = std::min(bottom, rows - 1);
    right = std::min(right, columns - 1);
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    if (lines == 0 || lines > height) lines = height;
    // Rows are copied in the direction of the move, so each source is read before it is
    // overwritten. Moving 5 rows up by 2 fills the first three from below and empties the last
    // two.
    for (int i = 0; i < height; ++i) {
        int dst = up ? top + i : bottom - i;
        int src = up ? dst + lines : dst - lines;
        bool from_inside = i < height - lines;
        for (int col = left; col <= right; ++col) cell(dst, col) = from_inside ? cell(src, col) : history{};
    }
    ++generation_;
}

bool char_shadow::shows(const ega_planes& planes, int row, int col, const entry& e) {
    for (int r = 0; r < font_height; ++r) {
        uint8_t bits = cp437_font_8x14[e.ch][r];
        int y = row * font_height + r;
        for (int k = 0; k < ega_planes::count; ++k) {
            // Plane k holds bit k of each pixel's colour. For foreground 11 on background 1, plane
            // 0 must be 0xFF, planes 1 and 3 the glyph row, and plane 2 zero.
            uint8_t want = uint8_t((e.fg >> k & 1 ? bits : 0) | (e.bg >> k & 1 ? uint8_t(~bits) : 0));
            if (planes.byte(k, y, col) != want) return false;
        }
    }
    return true;
}

void char_shadow::read(const ega_planes& planes, text_screen& out) const {
    if (read_generation_ != generation_ || read_planes_ != planes.generation()) {
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < columns; ++col) {
                last_.chars[row][col] = ' ';
                last_.attrs[row][col] = 0x07;
                for (const entry& e : cell(row, col)) {
                    // Used entries are packed at the front, so the first unused one ends the list.
                    if (!e.used) break;
                    if (shows(planes, row, col, e)) {
                        last_.chars[row][col] = e.ch;
                        last_.attrs[row][col] = uint8_t(e.bg << 4 | e.fg);
                        break;
                    }
                }
            }
        read_generation_ = generation_;
        read_planes_ = planes.generation();
    }
    std::copy(&last_.chars[0][0], &last_.chars[0][0] + sizeof last_.chars, &out.chars[0][0]);
    std::copy(&last_.attrs[0][0], &last_.attrs[0][0] + sizeof last_.attrs, &out.attrs[0][0]);
}

}  // namespace pc::devices
