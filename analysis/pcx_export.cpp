/*
 * Saves the graphics screen below the top text row to disk as a run-length encoded picture. The
 * export has the name checked, opens the file and copies the screen area into a DOS block; a
 * failure in any of these ends it before a byte is written. After the header it goes through the
 * copy row by row, packs the four plane lines behind one another into one buffer and writes that
 * in a single call.
 */
#include "analysis/pcx_export.h"

#include <cstring>

#include "common/file_names.h"
#include "pc/crt/stdio.h"
#include "shell/gridward_run.h"
#include "shell/screen_area.h"

namespace gridward {

namespace {

// The length shares its byte with the two top bits of C0h, which leaves six bits: C0h + 63 = FFh.
constexpr int max_run = 63;
constexpr frame_rect pcx_area{0, pcx_first_row, 639, pcx_first_row + pcx_rows - 1};

// Red, green and blue of the 16 colours; entry 2 is the green the shell gives index 2.
constexpr uint8_t pcx_palette[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0x80}, {0x00, 0x80, 0x40}, {0x00, 0x80, 0x80},
    {0x80, 0x00, 0x00}, {0x80, 0x00, 0x80}, {0x80, 0x80, 0x00}, {0x80, 0x80, 0x80},
    {0x40, 0x40, 0x40}, {0x00, 0x00, 0xFF}, {0x00, 0xFF, 0x00}, {0x00, 0xFF, 0xFF},
    {0xFF, 0x00, 0x00}, {0xFF, 0x00, 0xFF}, {0xFF, 0xFF, 0x00}, {0xFF, 0xFF, 0xFF},
};

// Low byte first, as PCX stores its words: 639 (27Fh) becomes 7Fh 02h.
void put_word(uint8_t* at, int value) {
    at[0] = uint8_t(value & 0xFF);
    at[1] = uint8_t(value >> 8);
}

}  // namespace

void pcx_header(uint8_t header[pcx_header_size]) {
    std::memset(header, 0, pcx_header_size);
    header[0] = 10;  // manufacturer
    header[1] = 2;   // version
    header[2] = 1;   // run-length encoded
    header[3] = 1;   // bits per pixel in a plane
    put_word(header + 8, 639);
    put_word(header + 10, pcx_rows - 1);
    put_word(header + 12, 640);
    put_word(header + 14, pcx_rows);
    std::memcpy(header + 16, pcx_palette, sizeof pcx_palette);
    header[65] = GFX_PLANES;
    put_word(header + 66, GFX_PLANE_LINE_BYTES);
    put_word(header + 68, 1);  // a colour palette
    put_word(header + 70, GFX_SCREEN_WIDTH);
    put_word(header + 72, GFX_SCREEN_HEIGHT);
}

// Eighty equal bytes b become FFh b D1h b: a run of 63, then one of 17.
int pcx_encode_line(const uint8_t* line, int n, uint8_t* out) {
    int written = 0;
    for (int i = 0; i < n;) {
        int run = 1;
        while (i + run < n && run < max_run && line[i + run] == line[i]) ++run;
        // A PCX reader takes a byte with both top bits set as a run length, so a lone C5h must go
        // out as C1h C5h.
        if (run > 1 || line[i] >= 0x70) out[written++] = uint8_t(0xC0 + run);
        out[written++] = line[i];
        i += run;
    }
    return written;
}

void export_pcx(gridward_run& run, const char* base_name) {
    if (!run.msg.file_name_entry(base_name, 1)) return;
    char path[96];
    if (!program_path(path, sizeof path, run.program_dir, base_name, ".pcx")) {
        ring_bell();
        return;
    }
    crt::FILE* f = crt::fopen(path, "wb");
    if (!f) {
        ring_bell();
        return;
    }
    uint16_t copy = save_screen_area(pcx_area);
    if (!copy) {
        ring_bell();
        crt::fclose(f);
        return;
    }
    uint8_t header[pcx_header_size];
    pcx_header(header);
    crt::fwrite(header, 1, sizeof header, f);
    uint8_t planes[GFX_PLANES][GFX_PLANE_LINE_BYTES];
    // Room for the worst case, 4 x 160 = 640 bytes, when every byte of a row needs its own C1h.
    uint8_t encoded[GFX_PLANES * pcx_max_line];
    for (int row = 0; row < pcx_rows; ++row) {
        read_area_row(copy, row, GFX_PLANE_LINE_BYTES, planes);
        int n = 0;
        // Each plane line is encoded alone: no run reaches into the next.
        for (int k = 0; k < GFX_PLANES; ++k) n += pcx_encode_line(planes[k], GFX_PLANE_LINE_BYTES, encoded + n);
        crt::fwrite(encoded, 1, size_t(n), f);
    }
    crt::fclose(f);
    crt::freemem(copy);
}

}  // namespace gridward
