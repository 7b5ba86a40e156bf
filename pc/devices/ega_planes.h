#pragma once
// The EGA's display memory in graphics mode 10h: four bit planes of 640x350
// pixels, 80 bytes a row, bit 7 the leftmost pixel; plane k holds bit k of each
// pixel's colour index. Every change counts in generation(), so frontends and the
// character shadow can tell whether the picture changed.
#include <array>
#include <cstddef>
#include <cstdint>

namespace pc::devices {

class ega_planes {
public:
    static constexpr int width = 640, height = 350, row_bytes = 80, count = 4;

    static bool inside(int x, int y) { return x >= 0 && x < width && y >= 0 && y < height; }

    // 0 outside the screen.
    uint8_t pixel(int x, int y) const;
    // Writes outside the screen are ignored.
    void set_pixel(int x, int y, uint8_t colour);
    void xor_pixel(int x, int y, uint8_t colour);
    // Pixels x1..x2 of row y, clipped to the screen.
    void fill_span(int y, int x1, int x2, uint8_t colour);
    void clear() { fill_rows(0, height - 1, 0); }
    void fill_rows(int y1, int y2, uint8_t colour);
    // Eight pixels at byte column `column` of row y: bit set = foreground.
    void put_cell_row(int y, int column, uint8_t bits, uint8_t fg, uint8_t bg);
    // Byte columns c1..c2 of `rows` rows starting at `from` copied to start at `to`.
    void copy_rows(int from, int to, int rows, int c1, int c2);
    void fill_block(int y1, int y2, int c1, int c2, uint8_t colour);

    uint8_t byte(int plane, int y, int column) const { return planes_[plane][size_t(y * row_bytes + column)]; }
    const uint8_t* row(int plane, int y) const { return &planes_[plane][size_t(y * row_bytes)]; }

    uint64_t generation() const { return generation_; }

private:
    uint8_t& at(int plane, int y, int column) { return planes_[plane][size_t(y * row_bytes + column)]; }

    std::array<std::array<uint8_t, row_bytes * height>, count> planes_{};
    uint64_t generation_ = 0;
};

}  // namespace pc::devices
