// Draws GRIDWARD.LGO: the start-up logo (584 x 122), the bottom strip
// (640 x 20) and the two badges that sit on the strip's ends (152 x 28 and
// 96 x 23), as four image blocks back to back in the graphics library's format.
// Usage: logo_gen OUT
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "pc/devices/video_font.h"

namespace {

// EGA colour indices; 2 is the shell's dark teal.
enum : uint8_t {
    black = 0, blue = 1, teal = 2, cyan = 3, brown = 6, grey = 7, dark_grey = 8,
    light_green = 10, light_cyan = 11, yellow = 14, white = 15,
};

struct canvas {
    int w, h;
    std::vector<uint8_t> px;
    canvas(int width, int height, uint8_t fill) : w(width), h(height), px(size_t(width * height), fill) {}

    void set(int x, int y, uint8_t c) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y * w + x)] = c;
    }
    void fill(int x1, int y1, int x2, int y2, uint8_t c) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) set(x, y, c);
    }
    void frame(int x1, int y1, int x2, int y2, uint8_t c) {
        fill(x1, y1, x2, y1, c);
        fill(x1, y2, x2, y2, c);
        fill(x1, y1, x1, y2, c);
        fill(x2, y1, x2, y2, c);
    }
    // A raised edge: light on the top and left, dark on the bottom and right.
    void bevel(uint8_t light, uint8_t dark) {
        fill(0, 0, w - 1, 1, light);
        fill(0, 0, 1, h - 1, light);
        fill(0, h - 2, w - 1, h - 1, dark);
        fill(w - 2, 0, w - 1, h - 1, dark);
    }
    void disc(double cx, double cy, double r, uint8_t c) {
        for (int y = int(cy - r) - 1; y <= int(cy + r) + 1; ++y)
            for (int x = int(cx - r) - 1; x <= int(cx + r) + 1; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) set(x, y, c);
    }
    // Even-odd scanline fill of a closed polygon.
    void polygon(const std::vector<std::pair<double, double>>& p, uint8_t c) {
        for (int y = 0; y < h; ++y) {
            double sy = y + 0.5;
            std::vector<double> xs;
            for (size_t i = 0; i < p.size(); ++i) {
                auto [x1, y1] = p[i];
                auto [x2, y2] = p[(i + 1) % p.size()];
                if ((y1 <= sy) != (y2 <= sy)) xs.push_back(x1 + (sy - y1) * (x2 - x1) / (y2 - y1));
            }
            std::sort(xs.begin(), xs.end());
            for (size_t i = 0; i + 1 < xs.size(); i += 2)
                for (int x = int(std::ceil(xs[i] - 0.5)); x <= int(std::floor(xs[i + 1] - 0.5)); ++x) set(x, y, c);
        }
    }
    // y = cy + amp sin(2 pi x / period), `thick` pixels high.
    void sine(int x1, int x2, double cy, double amp, double period, int thick, uint8_t c) {
        int prev = int(std::lround(cy + amp * std::sin(2 * std::numbers::pi * x1 / period)));
        for (int x = x1; x <= x2; ++x) {
            int y = int(std::lround(cy + amp * std::sin(2 * std::numbers::pi * x / period)));
            for (int v = std::min(prev, y); v <= std::max(prev, y) + thick - 1; ++v) set(x, v, c);
            prev = y;
        }
    }
    void text(int x, int y, const std::string& s, uint8_t c) {
        for (unsigned char ch : s) {
            for (int r = 0; r < pc::font_height; ++r)
                for (int b = 0; b < pc::font_width; ++b)
                    if (pc::cp437_font_8x14[ch][r] & (0x80 >> b)) set(x + b, y + r, c);
            x += pc::font_width;
        }
    }
};

// A one-bit picture, enlarged with edge-smoothing scalers so big letters keep
// their diagonals.
struct bits {
    int w, h;
    std::vector<bool> v;
    bool at(int x, int y) const {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return v[size_t(y * w + x)];
    }
};

bits glyph(unsigned char ch) {
    bits g{pc::font_width, pc::font_height, std::vector<bool>(pc::font_width * pc::font_height)};
    for (int r = 0; r < g.h; ++r)
        for (int b = 0; b < g.w; ++b) g.v[size_t(r * g.w + b)] = pc::cp437_font_8x14[ch][r] & (0x80 >> b);
    return g;
}

bits scale2x(const bits& s) {
    bits d{s.w * 2, s.h * 2, std::vector<bool>(size_t(s.w * s.h * 4))};
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            bool B = s.at(x, y - 1), D = s.at(x - 1, y), E = s.at(x, y), F = s.at(x + 1, y), H = s.at(x, y + 1);
            bool e[4] = {D == B && B != F && D != H ? D : E, B == F && B != D && F != H ? F : E,
                         D == H && D != B && H != F ? D : E, H == F && D != H && B != F ? F : E};
            for (int k = 0; k < 4; ++k) d.v[size_t((2 * y + k / 2) * d.w + 2 * x + k % 2)] = e[k];
        }
    return d;
}

bits scale3x(const bits& s) {
    bits d{s.w * 3, s.h * 3, std::vector<bool>(size_t(s.w * s.h * 9))};
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            bool A = s.at(x - 1, y - 1), B = s.at(x, y - 1), C = s.at(x + 1, y - 1), D = s.at(x - 1, y),
                 E = s.at(x, y), F = s.at(x + 1, y), G = s.at(x - 1, y + 1), H = s.at(x, y + 1),
                 I = s.at(x + 1, y + 1);
            bool db = D == B && B != F && D != H, bf = B == F && B != D && F != H;
            bool dh = D == H && D != B && H != F, hf = H == F && D != H && B != F;
            bool e[9] = {db ? D : E,
                         (db && E != C) || (bf && E != A) ? B : E,
                         bf ? F : E,
                         (db && E != G) || (dh && E != A) ? D : E,
                         E,
                         (bf && E != I) || (hf && E != C) ? F : E,
                         dh ? D : E,
                         (dh && E != I) || (hf && E != G) ? H : E,
                         hf ? F : E};
            for (int k = 0; k < 9; ++k) d.v[size_t((3 * y + k / 3) * d.w + 3 * x + k % 3)] = e[k];
        }
    return d;
}

// Twice as big, one pixel bolder, three times again: 48 x 84 letters.
bits big_glyph(unsigned char ch) {
    bits g = scale2x(glyph(ch));
    bits bold = g;
    for (int y = 0; y < g.h; ++y)
        for (int x = 1; x < g.w; ++x)
            if (g.v[size_t(y * g.w + x - 1)]) bold.v[size_t(y * g.w + x)] = true;
    return scale3x(bold);
}

// Big letters with a drop shadow; the lower part of each letter is shaded.
int big_text(canvas& c, int x, int y, const std::string& s, uint8_t top, uint8_t bottom) {
    for (unsigned char ch : s) {
        bits g = big_glyph(ch);
        for (int pass = 0; pass < 2; ++pass)
            for (int r = 0; r < g.h; ++r)
                for (int b = 0; b < g.w; ++b) {
                    if (!g.v[size_t(r * g.w + b)]) continue;
                    if (pass == 0) c.set(x + b + 4, y + r + 4, black);
                    else c.set(x + b, y + r, r < g.h * 3 / 5 ? top : bottom);
                }
        x += g.w - 4;  // the bold column leaves room enough
    }
    return x;
}

// A lightning bolt in a box of `size` pixels with its top-left at (x, y).
void bolt(canvas& c, double x, double y, double size, uint8_t fill, uint8_t edge) {
    std::vector<std::pair<double, double>> p = {{0.62, 0.0}, {0.18, 0.56}, {0.46, 0.56}, {0.32, 1.0},
                                                {0.84, 0.38}, {0.55, 0.38}, {0.78, 0.0}};
    for (auto& [px, py] : p) px = x + px * size, py = y + py * size;
    std::vector<std::pair<double, double>> shadow = p;
    for (auto& [px, py] : shadow) px += 1.5, py += 1.5;
    c.polygon(shadow, edge);
    c.polygon(p, fill);
}

// The small grid the name is about, in the dark teal under everything else.
void grid(canvas& c, int step) {
    for (int x = step / 2; x < c.w; x += step) c.fill(x, 0, x, c.h - 1, teal);
    for (int y = step / 2; y < c.h; y += step) c.fill(0, y, c.w - 1, y, teal);
}

canvas logo() {
    canvas c(584, 122, blue);
    grid(c, 16);
    // The mains wave runs behind the name.
    c.sine(2, c.w - 3, 64, 30, 146, 3, light_green);
    c.bevel(white, dark_grey);
    c.frame(3, 3, c.w - 4, c.h - 4, cyan);
    // Emblem: a bolt on a black disc in a white ring.
    c.disc(64, 61, 47, white);
    c.disc(64, 61, 43, cyan);
    c.disc(64, 61, 40, black);
    bolt(c, 30, 25, 72, yellow, brown);
    int end = big_text(c, 126, 8, "Grid", light_cyan, cyan);
    big_text(c, end + 6, 8, "Ward", white, grey);
    std::string tag = "UPS WATCH FOR THE TORVALE FAMILY";
    c.fill(126, 100, 126 + int(tag.size()) * 8 + 7, 115, blue);
    c.text(130, 101, tag, grey);
    return c;
}

canvas strip() {
    canvas c(640, 20, blue);
    for (int x = 8; x < c.w; x += 16) c.fill(x, 1, x, c.h - 2, teal);
    c.fill(0, 0, c.w - 1, 0, cyan);
    c.fill(0, c.h - 1, c.w - 1, c.h - 1, dark_grey);
    std::string s = "Mains \xFA Battery \xFA Load \xFA Shutdown";
    int x = 346 - int(s.size()) * 4;
    c.fill(x - 6, 3, x + int(s.size()) * 8 + 5, 16, blue);
    c.text(x, 3, s, grey);
    return c;
}

canvas name_badge() {
    canvas c(152, 28, blue);
    c.bevel(white, dark_grey);
    c.frame(3, 3, c.w - 4, c.h - 4, cyan);
    bolt(c, 8, 5, 18, yellow, brown);
    c.text(32, 7, "GridWard", white);
    c.sine(102, 144, 14, 5, 21, 2, light_green);
    return c;
}

canvas ups_badge() {
    canvas c(96, 23, blue);
    c.bevel(white, dark_grey);
    c.frame(3, 3, c.w - 4, c.h - 4, cyan);
    // A battery, three quarters full.
    c.frame(8, 7, 26, 15, white);
    c.fill(27, 9, 28, 13, white);
    for (int k = 0; k < 3; ++k) c.fill(10 + 4 * k + k, 9, 13 + 4 * k + k, 13, light_green);
    c.text(34, 5, "TORVALE", white);
    return c;
}

// The image block: width x 4 and height as little-endian words, then each row
// as planes 0 to 3, bit 7 the leftmost pixel.
std::vector<uint8_t> block(const canvas& c) {
    int bpr = (c.w + 7) / 8;
    std::vector<uint8_t> out = {uint8_t(c.w * 4), uint8_t(c.w * 4 >> 8), uint8_t(c.h), uint8_t(c.h >> 8)};
    for (int y = 0; y < c.h; ++y)
        for (int plane = 0; plane < 4; ++plane)
            for (int i = 0; i < bpr; ++i) {
                uint8_t byte = 0;
                for (int b = 0; b < 8; ++b) {
                    int x = i * 8 + b;
                    if (x < c.w && (c.px[size_t(y * c.w + x)] >> plane & 1)) byte |= uint8_t(0x80 >> b);
                }
                out.push_back(byte);
            }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: logo_gen OUT\n");
        return 2;
    }
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    bool ok = true;
    for (const canvas& c : {logo(), strip(), name_badge(), ups_badge()}) {
        std::vector<uint8_t> b = block(c);
        ok = ok && std::fwrite(b.data(), 1, b.size(), f) == b.size();
    }
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::fprintf(stderr, "logo_gen: cannot write %s\n", argv[1]);
    return ok ? 0 : 1;
}
