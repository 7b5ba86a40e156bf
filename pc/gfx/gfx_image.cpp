// Image blocks of pixel rectangles, and the planes of a screen line.
#include <cstring>
#include <vector>

#include "pc/crt/crt.h"
#include "pc/gfx/gfx_state.h"

using namespace gfx_internal;

namespace {

constexpr uint32_t header_bytes = 4;

int plane_bytes(int width) { return (width + 7) / 8; }

pc::memory& memory() { return crt::machine().mem; }

}  // namespace

long gfx_image_size(int x1, int y1, int x2, int y2) {
    box b = ordered(x1, y1, x2, y2);
    long w = long(b.x2) - b.x1 + 1, h = long(b.y2) - b.y1 + 1;
    if (w > GFX_SCREEN_WIDTH || h > GFX_SCREEN_HEIGHT) return GFX_ERR_ARGUMENT;
    return long(header_bytes) + h * GFX_PLANES * plane_bytes(int(w));
}

int gfx_get_image(int x1, int y1, int x2, int y2, pc::far_ptr block) {
    state& s = current();
    if (!in_graphics()) return GFX_ERR_MODE;
    if (gfx_image_size(x1, y1, x2, y2) < 0) return GFX_ERR_ARGUMENT;
    box b = ordered(x1 + s.view.x1, y1 + s.view.y1, x2 + s.view.x1, y2 + s.view.y1);
    int w = b.x2 - b.x1 + 1, h = b.y2 - b.y1 + 1, n = plane_bytes(w);
    const pc::devices::ega_planes& p = adapter().planes();
    uint32_t at = block.linear();
    memory().write16(at, uint16_t(w * 4));
    memory().write16(at + 2, uint16_t(h));
    at += header_bytes;
    std::vector<uint8_t> line(size_t(GFX_PLANES * n));
    for (int y = b.y1; y <= b.y2; ++y) {
        std::fill(line.begin(), line.end(), 0);
        for (int i = 0; i < w; ++i) {
            uint8_t c = p.pixel(b.x1 + i, y);
            for (int k = 0; k < GFX_PLANES; ++k)
                if (c >> k & 1) line[size_t(k * n + i / 8)] |= uint8_t(0x80 >> (i % 8));
        }
        memory().write_block(at, line.data(), line.size());
        at += uint32_t(line.size());
    }
    return GFX_OK;
}

int gfx_put_image(int x, int y, pc::far_ptr block) {
    state& s = current();
    if (!in_graphics()) return GFX_ERR_MODE;
    uint32_t at = block.linear();
    int w = memory().read16(at) / 4, h = memory().read16(at + 2);
    if (w == 0 || h == 0 || w > GFX_SCREEN_WIDTH || h > GFX_SCREEN_HEIGHT) return GFX_ERR_ARGUMENT;
    at += header_bytes;
    int n = plane_bytes(w);
    box clip = drawing_clip(s);
    pc::devices::ega_planes& p = adapter().planes();
    std::vector<uint8_t> line(size_t(GFX_PLANES * n));
    int left = x + s.view.x1, top = y + s.view.y1;
    for (int r = 0; r < h; ++r, at += uint32_t(line.size())) {
        int sy = top + r;
        if (sy < clip.y1 || sy > clip.y2) continue;
        memory().read_block(at, line.data(), line.size());
        for (int i = 0; i < w; ++i) {
            int sx = left + i;
            if (sx < clip.x1 || sx > clip.x2) continue;
            uint8_t c = 0, mask = uint8_t(0x80 >> (i % 8));
            for (int k = 0; k < GFX_PLANES; ++k)
                if (line[size_t(k * n + i / 8)] & mask) c = uint8_t(c | 1 << k);
            p.set_pixel(sx, sy, c);
        }
    }
    return GFX_OK;
}

int gfx_read_line_planes(int y, unsigned char planes[GFX_PLANES][GFX_PLANE_LINE_BYTES]) {
    if (!in_graphics()) return GFX_ERR_MODE;
    if (y < 0 || y >= GFX_SCREEN_HEIGHT || !planes) return GFX_ERR_ARGUMENT;
    const pc::devices::ega_planes& p = adapter().planes();
    for (int k = 0; k < GFX_PLANES; ++k) std::memcpy(planes[k], p.row(k, y), GFX_PLANE_LINE_BYTES);
    return GFX_OK;
}
