// font_gen: turns an 8x14 bitmap font in the X11 PCF format (gzip-compressed,
// Unicode-encoded) into the code page 437 character generator table of the EGA:
// 256 characters of 14 rows, bit 7 the leftmost pixel.
//
//   font_gen FONT.pcf.gz OUT.cpp
//
// Every one of the 256 characters must be in the font; a missing one is an error,
// so the table never holds a silent blank.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pc/front/cp437.h"

namespace {

constexpr int cell_width = 8, cell_height = 14;

constexpr uint32_t pcf_accelerators = 1u << 1, pcf_metrics = 1u << 2, pcf_bitmaps = 1u << 3,
                   pcf_bdf_encodings = 1u << 5, pcf_bdf_accelerators = 1u << 8;
constexpr uint32_t pcf_compressed_metrics = 0x100, pcf_byte_msb = 1u << 2, pcf_bit_msb = 1u << 3;

bool read_gzip(const char* path, std::vector<uint8_t>& out) {
    gzFile f = gzopen(path, "rb");
    if (!f) return false;
    uint8_t buf[65536];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
    bool ok = n == 0;
    gzclose(f);
    return ok;
}

// A table of the file: every number in it after the format word has the byte order
// the format says.
struct table_reader {
    const std::vector<uint8_t>& data;
    size_t pos;
    size_t end;
    uint32_t format = 0;
    bool failed = false;

    uint32_t u8() {
        if (pos + 1 > end) return failed = true, 0;
        return data[pos++];
    }
    uint32_t u16() {
        uint32_t a = u8(), b = u8();
        return format & pcf_byte_msb ? a << 8 | b : b << 8 | a;
    }
    uint32_t u32() {
        uint32_t a = u16(), b = u16();
        return format & pcf_byte_msb ? a << 16 | b : b << 16 | a;
    }
    int32_t s16() { return int16_t(u16()); }
};

struct metric {
    int left = 0, right = 0, ascent = 0, descent = 0;
};

struct pcf_font {
    int ascent = 0, descent = 0;
    std::vector<metric> metrics;
    std::vector<uint32_t> offsets;
    std::vector<uint8_t> bitmaps;
    uint32_t bitmap_format = 0;
    int min_b2 = 0, max_b2 = 0, min_b1 = 0, max_b1 = 0;
    std::vector<uint16_t> glyph_of;
};

bool parse(const std::vector<uint8_t>& d, pcf_font& f, std::string& error) {
    if (d.size() < 8 || d[0] != 1 || d[1] != 'f' || d[2] != 'c' || d[3] != 'p') return error = "not a PCF font", false;
    table_reader toc{d, 4, d.size()};
    uint32_t count = toc.u32();
    bool have_metrics = false, have_bitmaps = false, have_encodings = false, have_accel = false;
    for (uint32_t i = 0; i < count && !toc.failed; ++i) {
        uint32_t type = toc.u32();
        toc.u32();  // the format is repeated at the start of the table
        uint32_t size = toc.u32(), offset = toc.u32();
        // Writers round the last table's size up past the end of the file.
        if (offset >= d.size()) return error = "a table starts past the end of the file", false;
        table_reader t{d, offset, std::min(d.size(), size_t(offset) + size)};
        for (int shift = 0; shift < 32; shift += 8) t.format |= t.u8() << shift;  // always little-endian
        if (type == pcf_metrics) {
            uint32_t n = t.format & pcf_compressed_metrics ? t.u16() : t.u32();
            for (uint32_t g = 0; g < n && !t.failed; ++g) {
                metric m;
                if (t.format & pcf_compressed_metrics) {
                    m.left = int(t.u8()) - 0x80;
                    m.right = int(t.u8()) - 0x80;
                    t.u8();  // character width
                    m.ascent = int(t.u8()) - 0x80;
                    m.descent = int(t.u8()) - 0x80;
                } else {
                    m.left = t.s16();
                    m.right = t.s16();
                    t.s16();
                    m.ascent = t.s16();
                    m.descent = t.s16();
                    t.u16();  // attributes
                }
                f.metrics.push_back(m);
            }
            have_metrics = !t.failed;
        } else if (type == pcf_bitmaps) {
            f.bitmap_format = t.format;
            uint32_t n = t.u32();
            for (uint32_t g = 0; g < n && !t.failed; ++g) f.offsets.push_back(t.u32());
            uint32_t sizes[4];
            for (uint32_t& s : sizes) s = t.u32();
            uint32_t bytes = sizes[t.format & 3];
            if (t.failed || t.pos + bytes > t.end) return error = "the bitmap table is cut short", false;
            f.bitmaps.assign(d.begin() + long(t.pos), d.begin() + long(t.pos + bytes));
            have_bitmaps = true;
        } else if (type == pcf_bdf_encodings) {
            f.min_b2 = int(t.u16());
            f.max_b2 = int(t.u16());
            f.min_b1 = int(t.u16());
            f.max_b1 = int(t.u16());
            t.u16();  // default character
            size_t n = size_t(f.max_b2 - f.min_b2 + 1) * size_t(f.max_b1 - f.min_b1 + 1);
            for (size_t k = 0; k < n && !t.failed; ++k) f.glyph_of.push_back(uint16_t(t.u16()));
            have_encodings = !t.failed;
        } else if ((type == pcf_bdf_accelerators || (type == pcf_accelerators && !have_accel))) {
            for (int k = 0; k < 8; ++k) t.u8();  // flags and padding
            f.ascent = int(int32_t(t.u32()));
            f.descent = int(int32_t(t.u32()));
            have_accel = !t.failed;
        }
    }
    if (!have_metrics || !have_bitmaps || !have_encodings || !have_accel)
        return error = "the font lacks metrics, bitmaps, encodings or accelerators", false;
    if (f.ascent + f.descent != cell_height) return error = "the font is not 14 pixels high", false;
    return true;
}

int glyph_index(const pcf_font& f, char32_t c) {
    int b1 = int(c >> 8), b2 = int(c & 0xFF);
    if (b1 < f.min_b1 || b1 > f.max_b1 || b2 < f.min_b2 || b2 > f.max_b2) return -1;
    size_t k = size_t(b1 - f.min_b1) * size_t(f.max_b2 - f.min_b2 + 1) + size_t(b2 - f.min_b2);
    uint16_t g = f.glyph_of[k];
    return g == 0xFFFF || g >= f.metrics.size() || g >= f.offsets.size() ? -1 : g;
}

bool render(const pcf_font& f, int g, uint8_t out[cell_height], std::string& error) {
    const metric& m = f.metrics[size_t(g)];
    int width = m.right - m.left, height = m.ascent + m.descent;
    int pad = 1 << (f.bitmap_format & 3);
    int row_bytes = (width + 7) / 8;
    row_bytes = (row_bytes + pad - 1) / pad * pad;
    int unit = 1 << ((f.bitmap_format >> 4) & 3);
    for (int r = 0; r < height; ++r) {
        int y = f.ascent - m.ascent + r;
        for (int b = 0; b < width; ++b) {
            size_t byte = f.offsets[size_t(g)] + size_t(r * row_bytes + b / 8);
            // With LSByte-first scan units the bytes inside each unit come reversed.
            if (!(f.bitmap_format & pcf_byte_msb) && unit > 1) {
                size_t in_unit = byte % size_t(unit);
                byte = byte - in_unit + size_t(unit - 1) - in_unit;
            }
            if (byte >= f.bitmaps.size()) return error = "a glyph lies outside the bitmaps", false;
            int bit = f.bitmap_format & pcf_bit_msb ? 7 - b % 8 : b % 8;
            if (!(f.bitmaps[byte] >> bit & 1)) continue;
            int x = m.left + b;
            if (x < 0 || x >= cell_width || y < 0 || y >= cell_height)
                return error = "a glyph leaves the 8x14 cell", false;
            out[y] = uint8_t(out[y] | 0x80 >> x);
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: font_gen FONT.pcf.gz OUT.cpp\n");
        return 2;
    }
    std::vector<uint8_t> data;
    if (!read_gzip(argv[1], data)) {
        std::fprintf(stderr, "font_gen: cannot read %s (is the font package installed?)\n", argv[1]);
        return 1;
    }
    pcf_font font;
    std::string error;
    if (!parse(data, font, error)) {
        std::fprintf(stderr, "font_gen: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    uint8_t table[256][cell_height] = {};
    std::string missing;
    for (int c = 0; c < 256; ++c) {
        char32_t u = pc::cp437_to_unicode(uint8_t(c));
        if (u == U' ' || u == U'\u00A0') continue;  // 00h, 20h and FFh are blank cells
        int g = glyph_index(font, u);
        if (g < 0) {
            char hex[16];
            std::snprintf(hex, sizeof hex, " %02X", c);
            missing += hex;
            continue;
        }
        if (!render(font, g, table[c], error)) {
            std::fprintf(stderr, "font_gen: character %02X: %s\n", c, error.c_str());
            return 1;
        }
    }
    if (!missing.empty()) {
        std::fprintf(stderr, "font_gen: the font lacks the characters%s\n", missing.c_str());
        return 1;
    }

    std::string out =
        "// Generated by tools/font_gen from the Terminus Font 8x14 (xfonts-terminus).\n"
        "// Copyright (c) 2010-2014 Dimitar Toshkov Zhekov; SIL Open Font License 1.1.\n"
        "#include \"pc/devices/video_font.h\"\n\nnamespace pc {\n\n"
        "extern const char cp437_font_notice[] =\n"
        "    \"8x14 characters converted from the Terminus Font, Copyright (c) 2010-2014 Dimitar Toshkov \"\n"
        "    \"Zhekov, under the SIL Open Font License 1.1\";\n\n"
        "const uint8_t cp437_font_8x14[256][14] = {\n";
    for (int c = 0; c < 256; ++c) {
        out += "    {";
        for (int r = 0; r < cell_height; ++r) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X%s", table[c][r], r + 1 < cell_height ? ", " : "");
            out += hex;
        }
        char note[16];
        std::snprintf(note, sizeof note, "},  // %02X\n", c);
        out += note;
    }
    out += "};\n\n}  // namespace pc\n";

    std::FILE* f = std::fopen(argv[2], "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "font_gen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
