#pragma once
// The text drawn with the font at cell positions in graphics mode, so that a
// graphics screen can be read as text (scenarios, tests). A cell remembers the
// last few characters drawn in it with their colours and reads as the newest one
// whose glyph its pixels still show: text painted over is gone, and text that a
// put-back image restores shows again, without the drawing code keeping books.
#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/devices/ega_planes.h"
#include "pc/devices/text_screen.h"

namespace pc::devices {

class char_shadow {
public:
    static constexpr int rows = ega_planes::height / 14, columns = ega_planes::row_bytes;

    // Character `ch` drawn in cell (row, col), 0-based, foreground and background colours.
    void note(int row, int col, uint8_t ch, uint8_t fg, uint8_t bg);
    void clear();
    // The cells of rows top..bottom, columns left..right move `lines` rows up (or
    // down) with their pixels; the cells moved into are empty.
    void scroll(int top, int left, int bottom, int right, int lines, bool up);

    // Characters of the cells that still show them, blanks elsewhere; attributes
    // hold background << 4 | foreground.
    void read(const ega_planes& planes, text_screen& out) const;

private:
    // Enough for a stack of windows, each with its explode steps, fill, labels
    // and cursor colours, over a cell: what lay beneath still reads when they go.
    static constexpr int depth = 24;
    struct entry {
        uint8_t ch = 0, fg = 0, bg = 0;
        bool used = false;
        friend bool operator==(const entry&, const entry&) = default;
    };
    using history = std::array<entry, depth>;  // newest first

    static bool shows(const ega_planes& planes, int row, int col, const entry& e);
    history& cell(int row, int col) { return cells_[size_t(row * columns + col)]; }
    const history& cell(int row, int col) const { return cells_[size_t(row * columns + col)]; }

    std::array<history, rows * columns> cells_{};
    uint64_t generation_ = 1;
    // read() is called at every poll of a waiting scenario: decode only after a change.
    mutable uint64_t read_generation_ = 0, read_planes_ = 0;
    mutable text_screen last_;
};

}  // namespace pc::devices
