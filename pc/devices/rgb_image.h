#pragma once
// What the video adapter sends to the monitor: 0xRRGGBB pixels, row by row.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

struct rgb_image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y * width + x)]; }
};

}  // namespace pc
