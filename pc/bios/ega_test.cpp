// The EGA adapter: graphics mode 10h, its planes and palette, the BIOS drawing
// characters in graphics mode, the character shadow, the font and the picture the
// monitor gets.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "pc/bios/bda.h"
#include "pc/bios/video.h"
#include "pc/devices/video_font.h"

namespace pc {
namespace {

using devices::ega_palette;
using devices::ega_planes;
using devices::rgb63;

// The members are built in the order they are declared: the machine first, then the card that is
// given it, then the video BIOS that is given both. Reordering them would hand a constructor a
// reference to something not yet built.
struct adapter {
    machine m{cpu_model::i386, time_mode::virtual_time};
    devices::video_adapter card;
    bios_video v;

    // The reset belongs to construction because some tests look at the machine without setting a
    // mode first, such as the one that reads vector 43h and the text scan-outs.
    explicit adapter(adapter_kind k = adapter_kind::ega) : card{m, k}, v{m, card} { v.reset(); }

    // Calls the service directly, not through the interrupt vector. The registers are taken by
    // value, so the caller's set is unchanged and can be reused, and the results come back in the
    // returned copy. AH and AL are overwritten from the arguments, so anything the caller put
    // there is lost.
    regs call(uint8_t ah, uint8_t al = 0, regs r = {}) {
        r.ah = ah;
        r.al = al;
        v.int10(r);
        return r;
    }
    // Bit 7 of the mode number is clear, so this also wipes the planes.
    void graphics() { call(0x00, 0x10); }
    // Row and column count from 0, so 24, 79 is the bottom right cell.
    void locate(int row, int col) {
        regs r;
        r.dh = uint8_t(row);
        r.dl = uint8_t(col);
        call(0x02, 0, r);
    }
    // The cell's pixels show character c in colour fg on bg.
    bool cell_shows(int row, int col, uint8_t c, uint8_t fg, uint8_t bg) const {
        // Bit 7 of a font byte is the leftmost pixel. For row 3, column 78 the loops compare x 624
        // to 631 and y 42 to 55, background pixels included, so stray dots in the cell fail the
        // check too.
        for (int r = 0; r < font_height; ++r)
            for (int b = 0; b < font_width; ++b) {
                bool on = cp437_font_8x14[c][r] & (0x80 >> b);
                if (card.planes().pixel(col * 8 + b, row * 14 + r) != (on ? fg : bg)) return false;
            }
        return true;
    }
    std::string shadow_row(int row) const {
        // The string copies the row out of this local snapshot. Its length is given explicitly, so
        // a zero byte in the row does not cut it short.
        text_screen s = card.shadow_screen();
        return std::string(reinterpret_cast<const char*>(s.chars[row]), text_screen::columns);
    }
};

uint8_t bda_byte(const machine& m, uint16_t off) { return m.mem.read8(bda::base + off); }
uint16_t bda_word(const machine& m, uint16_t off) { return m.mem.read16(bda::base + off); }

// ---- mode 10h ----

TEST(ega_mode, mode_10h_data_area_and_query) {
    adapter a;
    a.graphics();
    EXPECT_TRUE(a.v.graphics());
    EXPECT_EQ(bda_byte(a.m, bda::video_mode), 0x10);
    EXPECT_EQ(bda_word(a.m, bda::video_columns), 80);
    // 640 by 350 pixels at eight to the byte take 80 * 350 = 28000 bytes in a plane, which fit in
    // the 32768 of the page size.
    EXPECT_EQ(bda_word(a.m, bda::video_page_size), 0x8000);
    // This byte holds the number of the last row, not the count: 350 lines / 14 = 25 rows, so 24.
    EXPECT_EQ(bda_byte(a.m, bda::video_rows), 24);
    EXPECT_EQ(bda_word(a.m, bda::char_height), 14);
    EXPECT_EQ(bda_word(a.m, bda::crtc_base), 0x3D4);
    regs q = a.call(0x0F);
    EXPECT_EQ(q.al, 0x10);
    EXPECT_EQ(q.ah, 80);
    regs font;
    font.bh = 0;
    font = a.call(0x11, 0x30, font);
    EXPECT_EQ(font.dl, 24);  // the last text row, as a resident program asks for it
    EXPECT_EQ(font.cx, 14);
}

TEST(ega_mode, mode_set_clears_the_planes_unless_bit_7_and_loads_the_standard_palette) {
    adapter a;
    a.graphics();
    // This pixel is the marker that tells a mode set that clears from one that does not.
    a.card.planes().set_pixel(100, 100, 12);
    regs r;
    // Entry 2 gets levels unlike its standard ones, so the later comparison fails unless the mode
    // set really reloads the palette.
    r.bx = 2;
    r.dh = 1;
    r.ch = 2;
    r.cl = 3;
    a.call(0x10, 0x10, r);
    // 90h is mode 10h with bit 7 set: the marker pixel survives, but the palette goes back to
    // standard all the same.
    a.call(0x00, 0x90);
    EXPECT_EQ(a.card.planes().pixel(100, 100), 12);
    EXPECT_EQ(a.card.palette().entry(2), ega_palette::standard(2));
    a.call(0x00, 0x10);
    EXPECT_EQ(a.card.planes().pixel(100, 100), 0);
}

TEST(ega_mode, pages_and_mode_sets) {
    adapter a;
    // Construction may already have counted mode sets, so the test compares against this starting
    // value and not against zero.
    uint32_t sets = a.card.mode_sets();
    a.graphics();
    EXPECT_EQ(a.card.mode_sets(), sets + 1);
    a.call(0x00, 0x07);  // refused: no count
    EXPECT_EQ(a.card.mode_sets(), sets + 1);
    a.call(0x05, 1);  // mode 10h has one page here
    EXPECT_EQ(bda_byte(a.m, bda::active_page), 0);
}

// ---- palette ----

TEST(ega_palette, starts_with_the_standard_colours) {
    // Levels run from 0 to 63 in steps of 21. Entry 6 is the odd one out: its green is 21 where
    // the pattern of the others would give 42, which makes it brown and not dark yellow.
    const rgb63 want[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
                            {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                            {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    adapter a;
    a.graphics();
    for (int i = 0; i < 16; ++i) {
        regs r;
        r.bx = uint16_t(i);
        // AL=15h reads back the entry numbered in BX: red in DH, green in CH, blue in CL.
        r = a.call(0x10, 0x15, r);
        EXPECT_EQ(r.dh, want[i].r) << "entry " << i;
        EXPECT_EQ(r.ch, want[i].g) << "entry " << i;
        EXPECT_EQ(r.cl, want[i].b) << "entry " << i;
    }
}

TEST(ega_palette, entries_change_one_at_a_time) {
    adapter a;
    a.graphics();
    regs set;
    set.bx = 2;
    set.dh = 0;
    set.ch = 32;
    set.cl = 16;
    a.call(0x10, 0x10, set);
    EXPECT_EQ(a.card.palette().entry(2), (rgb63{0, 32, 16}));
    // A neighbour is checked as well, to show that the write touched no more than the entry it
    // named.
    EXPECT_EQ(a.card.palette().entry(1), ega_palette::standard(1));

    // The EGA's own register form: rgbRGB, capitals at 2/3, small letters at 1/3.
    struct row {
        uint8_t value;
        rgb63 levels;
    };
    // 14h is 010100 in binary: the small g gives green 21 and the capital R gives red 42, hence
    // {42, 21, 0}. With both bits of a colour set the levels add up, 21 + 42 = 63, as 3Fh shows
    // for all three.
    const row rows[] = {{0x14, {42, 21, 0}}, {0x3F, {63, 63, 63}}, {0x01, {0, 0, 42}}, {0x38, {21, 21, 21}}};
    for (const row& r : rows) {
        regs in;
        in.bl = 5;
        in.bh = r.value;
        a.call(0x10, 0x00, in);
        EXPECT_EQ(a.card.palette().entry(5), r.levels) << int(r.value);
    }
    // Entry 0 is the one to check: a number cut to four bits would turn 16 into 0 and overwrite
    // it.
    set.bx = 16;  // no such entry
    a.call(0x10, 0x10, set);
    EXPECT_EQ(a.card.palette().entry(0), ega_palette::standard(0));
}

TEST(ega_palette, other_adapters_have_none) {
    adapter a{adapter_kind::cga};
    regs set;
    set.bx = 1;
    set.dh = 63;
    // The call asks for a strong red in entry 1, which on a CGA must leave the card's table as it
    // was.
    a.call(0x10, 0x10, set);
    EXPECT_EQ(a.card.palette().entry(1), ega_palette::standard(1));
}

// ---- characters and pixels in graphics mode ----

TEST(ega_teletype, draws_with_the_font_and_moves_on) {
    adapter a;
    a.graphics();
    // Two columns from the right edge: A lands in 78, B in 79, and the next character opens row 4.
    // The cursor therefore ends at row 4, column 1.
    a.locate(3, 78);
    regs r;
    r.bl = 0x0E;
    a.call(0x0E, 'A', r);
    a.call(0x0E, 'B', r);  // wraps to the next row
    a.v.teletype('c');     // DOS's console output: light grey
    EXPECT_TRUE(a.cell_shows(3, 78, 'A', 14, 0));
    EXPECT_TRUE(a.cell_shows(3, 79, 'B', 14, 0));
    EXPECT_TRUE(a.cell_shows(4, 0, 'c', 7, 0));
    regs where = a.call(0x03);
    EXPECT_EQ(where.dh, 4);
    EXPECT_EQ(where.dl, 1);
    // A row has 80 characters, so what follows position 78 is exactly the last two cells.
    EXPECT_EQ(a.shadow_row(3).substr(78), "AB");
    EXPECT_EQ(a.shadow_row(4).substr(0, 2), "c ");
}

TEST(ega_teletype, scrolls_pixels_and_text_at_the_bottom) {
    adapter a;
    a.graphics();
    a.locate(1, 0);
    a.v.teletype('T');
    // x 50 lies in column 6, away from the T in column 0. After the scroll this spot shows the
    // blank that was in row 1, so the pixel must read 0.
    a.card.planes().set_pixel(50, 2, 9);  // row 0: scrolled away
    a.locate(24, 5);
    a.v.teletype('Z');
    // A line feed on the last row has nowhere to go, so everything moves up 14 lines: T from row 1
    // to 0, Z from row 24 to 23.
    a.v.teletype('\n');
    EXPECT_TRUE(a.cell_shows(0, 0, 'T', 7, 0));
    EXPECT_TRUE(a.cell_shows(23, 5, 'Z', 7, 0));
    EXPECT_EQ(a.card.planes().pixel(50, 2), 0);
    for (int x : {0, 320, 639}) EXPECT_EQ(a.card.planes().pixel(x, 349), 0);
    EXPECT_EQ(a.shadow_row(0)[0], 'T');
    EXPECT_EQ(a.shadow_row(23)[5], 'Z');
    EXPECT_EQ(a.shadow_row(24)[5], ' ');
}

TEST(ega_teletype, write_char_repeats_in_colour_bl_and_read_char_recognises_it) {
    adapter a;
    a.graphics();
    // Starting in the last column makes the three copies cross a row end: they fall on (10, 79),
    // (11, 0) and (11, 1).
    a.locate(10, 79);
    regs r;
    r.bl = 0x04;
    r.cx = 3;
    a.call(0x09, 0xC4, r);
    EXPECT_TRUE(a.cell_shows(10, 79, 0xC4, 4, 0));
    EXPECT_TRUE(a.cell_shows(11, 1, 0xC4, 4, 0));
    // The read takes the cell under the cursor, so it finds C4h only because AH=09h leaves the
    // cursor where it was.
    regs got = a.call(0x08);
    EXPECT_EQ(got.al, 0xC4);

    // Bit 7 of the colour: exclusive-or, twice gives the cell back.
    a.locate(0, 0);
    a.card.planes().fill_span(5, 0, 7, 3);
    // 85h is colour 5 with the exclusive-or bit. A lit pixel goes from 3 to 3 ^ 5 = 6 and, on the
    // second call, back to 6 ^ 5 = 3.
    r.bl = 0x85;
    r.cx = 1;
    a.call(0x09, 'X', r);
    a.call(0x09, 'X', r);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(a.card.planes().pixel(x, 5), 3);
}

TEST(ega_teletype, window_scroll_fills_with_the_colour_in_bh) {
    adapter a;
    a.graphics();
    a.locate(6, 10);
    a.v.teletype('Q');
    regs r;
    // The window is rows 5 to 8 and columns 10 to 12, both ends included. Scrolled up by one, the
    // Q moves from row 6 to row 5, and the emptied row 8 takes colour 1.
    r.bh = 0x01;
    r.ch = 5;
    r.cl = 10;
    r.dh = 8;
    r.dl = 12;
    a.call(0x06, 1, r);
    EXPECT_TRUE(a.cell_shows(5, 10, 'Q', 7, 0));
    EXPECT_EQ(a.card.planes().pixel(10 * 8, 8 * 14), 1);      // the new bottom row of the window
    EXPECT_EQ(a.card.planes().pixel(13 * 8, 8 * 14), 0);      // beside the window
    EXPECT_EQ(a.shadow_row(5)[10], 'Q');
    EXPECT_EQ(a.shadow_row(6)[10], ' ');
}

TEST(ega_pixels, write_and_read_a_pixel) {
    adapter a;
    a.graphics();
    regs w;
    w.cx = 639;
    w.dx = 349;
    a.call(0x0C, 0x0B, w);
    regs q;
    q.cx = 639;
    q.dx = 349;
    EXPECT_EQ(a.call(0x0D, 0, q).al, 0x0B);
    // 83h is colour 3 with bit 7 set, so 0Bh ^ 03h leaves 08h.
    a.call(0x0C, 0x83, w);  // exclusive-or
    EXPECT_EQ(a.call(0x0D, 0, q).al, 0x08);
    w.cx = 640;  // off the screen: nothing
    a.call(0x0C, 0x0F, w);
    // In a layout that runs line after line, (0, 350) is the same place as (640, 349), where a
    // write without a range check would have landed.
    q.cx = 0;
    q.dx = 350;
    EXPECT_EQ(a.call(0x0D, 0, q).al, 0);
}

// ---- the character shadow ----

TEST(ega_shadow, a_cell_reads_as_the_newest_character_its_pixels_still_show) {
    adapter a;
    a.graphics();
    a.card.draw_char(2, 3, 'K', 7);
    // A copy by value, taken while K is on the screen; later drawing does not change it.
    ega_planes saved = a.card.planes();
    a.card.draw_char(2, 3, 'W', 15);
    EXPECT_EQ(a.shadow_row(2)[3], 'W');
    a.card.planes().fill_block(28, 41, 3, 3, 1);  // painted over
    EXPECT_EQ(a.shadow_row(2)[3], ' ');
    a.card.planes() = saved;  // as an image put back
    // Nothing was drawn as a character here, only pixels restored. The shadow must therefore
    // remember K although W was drawn over it later.
    EXPECT_EQ(a.shadow_row(2)[3], 'K');
    a.card.planes().set_pixel(3 * 8, 2 * 14 + 13, 2);  // one pixel off: not that glyph any more
    EXPECT_EQ(a.shadow_row(2)[3], ' ');
    a.call(0x00, 0x10);
    EXPECT_EQ(a.shadow_row(2)[3], ' ');
}

// ---- the font ----

TEST(ega_font, code_page_437_glyphs) {
    // The length of 14 is given because glyph rows are often zero, which would otherwise end the
    // string.
    auto rows_of = [](uint8_t c) { return std::string(reinterpret_cast<const char*>(cp437_font_8x14[c]), 14); };
    for (uint8_t blank : {0x00, 0x20, 0xFF}) EXPECT_EQ(rows_of(blank), std::string(14, '\0')) << int(blank);
    EXPECT_EQ(rows_of(0xDB), std::string(14, '\xFF'));  // full block
    // Line drawing reaches the cell's edges, so lines join from cell to cell.
    for (uint8_t c : {0xB3, 0xC5, 0xBA}) {
        EXPECT_NE(cp437_font_8x14[c][0], 0) << int(c);
        EXPECT_NE(cp437_font_8x14[c][13], 0) << int(c);
    }
    int full_rows = 0;
    // Each comparison adds 0 or 1, so this counts the rows of the horizontal line that span all
    // eight pixels.
    for (int r = 0; r < 14; ++r) full_rows += cp437_font_8x14[0xC4][r] == 0xFF;
    EXPECT_GE(full_rows, 1);
    EXPECT_EQ(cp437_font_8x14[0xC4][0], 0);
    std::set<std::string> seen;
    for (int c = 1; c < 255; ++c) {
        if (c == 0x20) continue;
        EXPECT_NE(rows_of(uint8_t(c)), std::string(14, '\0')) << "character " << c << " is blank";
        // Only printable ASCII has to be free of duplicates; the other characters merely must not
        // be blank.
        if (c >= 0x21 && c <= 0x7E) {
            EXPECT_TRUE(seen.insert(rows_of(uint8_t(c))).second) << "character " << c;
        }
    }
    EXPECT_NE(rows_of(0xF8), rows_of('o'));  // the degree sign is its own
}

TEST(ega_font, the_rom_holds_it_and_int_43h_points_at_it) {
    adapter a;
    EXPECT_EQ(a.m.get_vector(0x43), devices::video_adapter::rom_font);
    // Glyphs are stored 14 bytes apart with no gaps: character 41h starts at 65 * 14 = 910.
    for (int c : {0x41, 0xC4, 0xF8})
        for (int r = 0; r < 14; ++r)
            EXPECT_EQ(a.m.mem.read8(devices::video_adapter::rom_font.linear() + uint32_t(c * 14 + r)), cp437_font_8x14[c][r]);
    regs q;
    // BH picks which font pointer to report; 1 is the one INT 43h holds, returned in ES:BP.
    q.bh = 1;
    q = a.call(0x11, 0x30, q);
    EXPECT_EQ((far_ptr{q.es, q.bp}), devices::video_adapter::rom_font);
}

// ---- what the monitor shows ----

TEST(ega_scanout, graphics_through_the_current_palette) {
    adapter a;
    a.graphics();
    a.card.planes().set_pixel(0, 0, 2);
    a.card.planes().set_pixel(639, 349, 14);
    rgb_image before = a.card.scan_out();
    ASSERT_EQ(before.width, 640);
    ASSERT_EQ(before.height, 350);
    // Levels are stretched from 0..63 to 0..255, so entry 2's green of 42 comes out as AAh.
    EXPECT_EQ(before.at(0, 0), 0x00AA00u);
    EXPECT_EQ(before.at(639, 349), 0xFFFF55u);
    EXPECT_EQ(before.at(1, 0), 0x000000u);
    regs set;
    set.bx = 2;
    set.ch = 32;
    set.cl = 16;
    a.call(0x10, 0x10, set);
    // The pixel still holds 2; only the entry behind it changed. Green 32 becomes 82h and blue 16
    // becomes 41h.
    EXPECT_EQ(a.card.scan_out().at(0, 0), 0x008241u);
}

TEST(ega_scanout, text_modes_with_the_font) {
    struct row {
        adapter_kind kind;
        int width;
        uint8_t ch, attr;
        uint32_t fg, bg;
    };
    // The attribute's low digit is the foreground and its high digit the background: 1Eh is yellow
    // on blue. On the monochrome adapter 70h is reverse video, black on grey.
    const row rows[] = {
        {adapter_kind::ega, 640, 'A', 0x1E, 0xFFFF55, 0x0000AA},
        {adapter_kind::cga, 640, 'A', 0x4F, 0xFFFFFF, 0xAA0000},
        {adapter_kind::mda, 720, 'A', 0x0F, 0xFFFFFF, 0x000000},
        {adapter_kind::mda, 720, 'A', 0x70, 0x000000, 0xAAAAAA},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.width);
        adapter a{r.kind};
        uint32_t cell = uint32_t(a.v.text_segment()) << 4;
        // Two bytes a cell, character then attribute, and 80 cells a row: row 1, column 1 is cell
        // 81.
        a.m.mem.write8(cell + 2 * 81, r.ch);  // row 1, column 1
        a.m.mem.write8(cell + 2 * 81 + 1, r.attr);
        // Parks the cursor in the far corner, so that it cannot show up in the cell being
        // compared.
        a.locate(24, 79);
        rgb_image img = a.card.scan_out();
        ASSERT_EQ(img.width, r.width);
        ASSERT_EQ(img.height, 350);
        // 8 pixels a cell on the colour adapters and 9 on the monochrome one. The loops compare
        // the eight that come from the font; the ninth has its own test.
        int cw = r.width / 80;
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 8; ++x) {
                bool on = cp437_font_8x14[r.ch][y] & (0x80 >> x);
                ASSERT_EQ(img.at(cw + x, 14 + y), on ? r.fg : r.bg) << x << "," << y;
            }
    }
}

TEST(ega_scanout, monochrome_line_drawing_carries_into_the_ninth_column) {
    adapter a{adapter_kind::mda};
    a.m.mem.write8(0xB0000, 0xC4);
    a.m.mem.write8(0xB0001, 0x07);
    a.m.mem.write8(0xB0002, 0xB2);  // a shade: not a line character
    a.m.mem.write8(0xB0003, 0x07);
    a.locate(24, 79);
    rgb_image img = a.card.scan_out();
    // Finds the row of the glyph that holds the line itself, where the ninth column has to be lit.
    int line_row = 0;
    while (line_row < 14 && cp437_font_8x14[0xC4][line_row] != 0xFF) ++line_row;
    EXPECT_EQ(img.at(8, line_row), 0xAAAAAAu);
    // Counts the shade's rows that reach the eighth pixel. Without at least one, a blank ninth
    // column would prove nothing, since there would be nothing to carry over.
    int right_edge = 0;
    for (int y = 0; y < 14; ++y) {
        right_edge += cp437_font_8x14[0xB2][y] & 1;
        // x 17 is the ninth pixel of the second cell: 9 + 8.
        EXPECT_EQ(img.at(17, y), 0u) << "other characters keep a blank ninth column";
    }
    EXPECT_GT(right_edge, 0);
}

}  // namespace
}  // namespace pc
