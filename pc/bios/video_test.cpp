/*
 * Drives the video services as a program would, through INT 10h calls, and checks the result in
 * video memory, in the BIOS data area and in the screen the card reports. The screen helper
 * bundles a machine, a card and the BIOS and boots them, so a test starts from a cleared text
 * mode. Tests write cells directly to set a scene, make one call, then read cells back through an
 * address calculation separate from the one under test. Loops that reuse one screen reset or
 * refill it for each row.
 */
#include "pc/bios/video.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pc/bios/bda.h"

namespace pc {
namespace {

constexpr adapter_kind all_adapters[] = {adapter_kind::ega, adapter_kind::cga, adapter_kind::mda};

const char* name(adapter_kind k) {
    return k == adapter_kind::ega ? "ega" : k == adapter_kind::cga ? "cga" : "mda";
}

// Reads go straight to memory, so they show what a program looking at the data area would find.
uint8_t bda8(const machine& m, uint16_t off) { return m.mem.read8(bda::base + off); }
uint16_t bda16(const machine& m, uint16_t off) { return m.mem.read16(bda::base + off); }

// The member order matters: the card is built on the machine and the BIOS on both, and members are
// initialised in the order they are declared.
struct screen {
    machine m{cpu_model::i386, time_mode::virtual_time};
    devices::video_adapter card;
    bios_video v;

    explicit screen(adapter_kind k) : card{m, k}, v{m, card} { v.reset(); }

    // The registers are taken by value and returned, so a caller's set can be reused for further
    // calls. AH and AL from the arguments replace those in r.
    regs call(uint8_t ah, uint8_t al = 0, regs r = {}) {
        r.ah = ah;
        r.al = al;
        v.int10(r);
        return r;
    }
    // Does no checking of its own: row 25 or a page that does not exist reaches the BIOS as given.
    void locate(int row, int col, uint8_t page = 0) {
        regs r;
        r.bh = page;
        r.dh = uint8_t(row);
        r.dl = uint8_t(col);
        call(0x02, 0, r);
    }
    // The page size and the 80 columns are written out rather than asked of the BIOS, so an error
    // in its own arithmetic shows up. Valid for text modes only.
    uint32_t cell(int row, int col, int page = 0) const {
        return (uint32_t(v.text_segment()) << 4) + uint32_t(page) * 4096 + uint32_t(row * 80 + col) * 2;
    }
    uint8_t ch(int row, int col, int page = 0) const { return m.mem.read8(cell(row, col, page)); }
    uint8_t attr(int row, int col, int page = 0) const { return m.mem.read8(cell(row, col, page) + 1); }
    // Writes the cell behind the BIOS's back; the cursor does not move.
    void poke(int row, int col, uint8_t c, uint8_t a, int page = 0) {
        m.mem.write8(cell(row, col, page), c);
        m.mem.write8(cell(row, col, page) + 1, a);
    }
    // The cursor as the card shows it, which is the active page's; positions of other pages are
    // read with AH=03h.
    std::pair<int, int> cursor() const {
        text_screen s = card.read_screen();
        return {s.cursor_row, s.cursor_col};
    }
};

struct video_cga : ::testing::Test {
    screen s{adapter_kind::cga};
};

// ---- mode set ----

TEST(video_mode, each_adapter_accepts_only_its_own_modes) {
    struct row {
        adapter_kind kind;
        uint8_t mode;
        bool accepted;
    };
    const row rows[] = {
        {adapter_kind::ega, 0x03, true},  {adapter_kind::ega, 0x07, false}, {adapter_kind::ega, 0x10, true},
        {adapter_kind::cga, 0x03, true},  {adapter_kind::cga, 0x07, false}, {adapter_kind::cga, 0x10, false},
        {adapter_kind::mda, 0x03, false}, {adapter_kind::mda, 0x07, true},  {adapter_kind::mda, 0x10, false},
    };
    // Each row leaves a mark in text memory, in the planes and in the cursor. An accepted mode
    // must wipe the mark on its own kind of screen and bring the cursor home; a refused one must
    // leave the text and the cursor alone.
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(name(r.kind)) + " mode " + std::to_string(r.mode));
        screen s{r.kind};
        uint8_t before = s.v.mode();
        bool graphics = r.mode == 0x10;
        s.poke(3, 4, 'X', 0x1E);
        s.card.planes().set_pixel(5, 5, 9);
        s.locate(5, 6);
        s.call(0x00, r.mode);
        if (r.accepted) {
            EXPECT_EQ(s.v.mode(), r.mode);
            EXPECT_EQ(s.v.graphics(), graphics);
            EXPECT_EQ(bda8(s.m, bda::video_mode), r.mode);
            // The new mode's screen is clear: the text page, or the planes.
            if (graphics) {
                EXPECT_EQ(s.card.planes().pixel(5, 5), 0);
            } else {
                EXPECT_EQ(s.ch(3, 4), 0x20);
                EXPECT_EQ(s.attr(3, 4), 0x07);
            }
            // AH=03h with BH 0 reads page 0's position, so DX 0 means row 0, column 0.
            EXPECT_EQ(s.call(0x03).dx, 0);
        } else {
            // Checked against the mode before the call, which is 7 on the MDA and 3 on the other
            // two.
            EXPECT_EQ(s.v.mode(), before);
            EXPECT_EQ(bda8(s.m, bda::video_mode), before);
            EXPECT_EQ(s.ch(3, 4), 'X');
            EXPECT_EQ(s.attr(3, 4), 0x1E);
            EXPECT_EQ(s.cursor(), std::make_pair(5, 6));
        }
    }
}

TEST(video_mode, data_area_after_mode_set) {
    struct row {
        adapter_kind kind;
        uint8_t mode;
        uint16_t crtc, equipment_bits;
        uint8_t rows_minus_one;
        uint16_t char_height;
    };
    const row rows[] = {
        {adapter_kind::ega, 0x03, 0x3D4, 0x20, 24, 14},
        {adapter_kind::cga, 0x03, 0x3D4, 0x20, 0, 0},  // no EGA: 0084h/0085h untouched
        {adapter_kind::mda, 0x07, 0x3B4, 0x30, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(name(r.kind));
        screen s{r.kind};
        // Dirty what a mode set must put back: cursors of other pages, the page.
        for (uint16_t p = 0; p < 8; ++p) s.m.mem.write16(bda::base + bda::cursor_pos + 2 * p, 0x0102);
        // Page 1 and its start of 4096 belong together, as if a program had switched pages before
        // setting the mode.
        s.m.mem.write8(bda::base + bda::active_page, 1);
        s.m.mem.write16(bda::base + bda::video_page_start, 4096);
        s.call(0x00, r.mode);

        EXPECT_EQ(bda8(s.m, bda::video_mode), r.mode);
        EXPECT_EQ(bda16(s.m, bda::video_columns), 80);
        EXPECT_EQ(bda16(s.m, bda::video_page_size), 4096);
        EXPECT_EQ(bda16(s.m, bda::video_page_start), 0);
        for (uint16_t p = 0; p < 8; ++p) EXPECT_EQ(bda16(s.m, bda::cursor_pos + 2 * p), 0) << "page " << p;
        EXPECT_EQ(bda8(s.m, bda::active_page), 0);
        EXPECT_EQ(bda16(s.m, bda::crtc_base), r.crtc);
        // Only bits 4-5 belong to the video BIOS: 20h is colour 80x25, 30h monochrome.
        EXPECT_EQ(bda16(s.m, bda::equipment) & 0x30, r.equipment_bits);
        EXPECT_EQ(bda8(s.m, bda::video_rows), r.rows_minus_one);
        EXPECT_EQ(bda16(s.m, bda::char_height), r.char_height);
        EXPECT_TRUE(s.card.read_screen().cursor_visible);

        regs g = s.call(0x0F);
        EXPECT_EQ(g.al, r.mode);
        EXPECT_EQ(g.ah, 80);
        EXPECT_EQ(g.bh, 0);
    }
}

// 83h is mode 3 with bit 7 set. The cells survive, but the cursor still goes home, because only
// the clearing of memory is skipped.
TEST_F(video_cga, mode_set_with_bit_7_keeps_the_screen) {
    s.poke(10, 10, 'K', 0x4E);
    s.locate(10, 11);
    s.call(0x00, 0x83);
    EXPECT_EQ(s.v.mode(), 0x03);
    EXPECT_EQ(s.ch(10, 10), 'K');
    EXPECT_EQ(s.attr(10, 10), 0x4E);
    EXPECT_EQ(s.cursor(), std::make_pair(0, 0));
}

// C2F1h has bits 4-5 at 11b, monochrome. On a CGA they must become 10b, giving C2E1h with the
// other bits unchanged.
TEST_F(video_cga, reset_keeps_other_equipment_bits) {
    s.m.mem.write16(bda::base + bda::equipment, 0xC2F1);
    s.v.reset();
    EXPECT_EQ(bda16(s.m, bda::equipment), 0xC2E1);
}

// ---- teletype ----

TEST_F(video_cga, teletype_writes_keep_the_cell_attribute_and_wrap_at_column_80) {
    // An attribute other than the default 07h, so that a teletype wrongly writing its own would be
    // noticed.
    s.poke(3, 79, 0x20, 0x4F);
    s.locate(3, 79);
    s.v.teletype('A');
    EXPECT_EQ(s.ch(3, 79), 'A');
    EXPECT_EQ(s.attr(3, 79), 0x4F);
    EXPECT_EQ(s.cursor(), std::make_pair(4, 0));
}

TEST_F(video_cga, teletype_scrolls_at_the_bottom_filling_with_the_cursor_cell_attribute) {
    struct row {
        int col;
        uint8_t c;
        int end_col;
        // With LF the 'b' simply moves up from row 24; with 'Z' it has been overwritten first, so
        // 'Z' moves up.
        uint8_t written_at_23;  // the character left on row 23 at `col` after the scroll
    };
    const row rows[] = {
        {5, 0x0A, 5, 'b'},   // LF on the last row
        {79, 'Z', 0, 'Z'},   // a character in the bottom-right cell wraps
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.c);
        s.v.reset();
        s.poke(1, 0, 'a', 0x07);
        s.poke(24, r.col, 'b', 0x1E);
        // The fill comes from the cell where the cursor lands, not from the one written. For 'Z'
        // at column 79 that is column 0, so it needs the 1Eh too; for LF both are the same cell
        // and this repeats the line above.
        s.poke(24, r.end_col, r.end_col == r.col ? 'b' : 'c', 0x1E);
        s.locate(24, r.col);
        s.v.teletype(r.c);
        EXPECT_EQ(s.ch(0, 0), 'a');  // row 1 moved up, row 0 gone
        EXPECT_EQ(s.ch(23, r.col), r.written_at_23);
        EXPECT_EQ(s.attr(23, r.col), 0x1E);
        // The left edge, the middle and the right edge stand for the whole new row.
        for (int col : {0, 40, 79}) {
            EXPECT_EQ(s.ch(24, col), 0x20);
            EXPECT_EQ(s.attr(24, col), 0x1E) << "fill at column " << col;
        }
        EXPECT_EQ(s.cursor(), std::make_pair(24, r.end_col));
    }
}

TEST_F(video_cga, teletype_controls_move_the_cursor_without_writing) {
    struct row {
        uint8_t c;
        int col, end_row, end_col;
    };
    const row rows[] = {
        {0x08, 0, 3, 0},  // BS stops at column 0
        {0x08, 5, 3, 4},
        {0x0D, 5, 3, 0},
        {0x0A, 5, 4, 5},
        {0x07, 5, 3, 5},
    };
    // The count runs over all rows, because the callback stays in place through reset; each row
    // compares with the count before its own call.
    int bells = 0;
    s.v.on_bell = [&] { ++bells; };
    for (const row& r : rows) {
        SCOPED_TRACE(r.c);
        s.v.reset();
        s.poke(3, r.col, 'q', 0x07);
        s.locate(3, r.col);
        text_screen before = s.card.read_screen();
        int bells_before = bells;
        s.v.teletype(r.c);
        text_screen after = s.card.read_screen();
        // Comparing the whole screen proves that a control code draws no glyph anywhere, not just
        // at the cursor.
        EXPECT_EQ(std::memcmp(before.chars, after.chars, sizeof before.chars), 0);
        EXPECT_EQ(std::memcmp(before.attrs, after.attrs, sizeof before.attrs), 0);
        EXPECT_EQ(s.cursor(), std::make_pair(r.end_row, r.end_col));
        EXPECT_EQ(bells - bells_before, r.c == 0x07 ? 1 : 0);
    }
}

TEST_F(video_cga, int10_teletype_prints_on_the_active_page) {
    // Page 1 is made active first, and the 'T' must land there although BH says page 0.
    s.call(0x05, 1);
    s.locate(2, 2, 1);
    regs r;
    r.bh = 0;  // the page number in BH is not what decides
    s.call(0x0E, 'T', r);
    EXPECT_EQ(s.ch(2, 2, 1), 'T');
    EXPECT_EQ(s.ch(0, 0, 0), 0x20);
    EXPECT_EQ(s.cursor(), std::make_pair(2, 3));
}

// ---- scrolling a window ----

struct video_scroll : video_cga {
    // Row r holds 'A'+r in every column, attribute r.
    void SetUp() override {
        // Giving each row its own letter and attribute lets a test tell from a cell's contents
        // which row it came from.
        for (int row = 0; row < 25; ++row)
            for (int col = 0; col < 80; ++col) s.poke(row, col, uint8_t('A' + row), uint8_t(row));
    }
};

// The window is rows 5-10, columns 10-20. Scrolled up by 2, "EHIJK..L" reads: row 4 untouched,
// rows 5-8 now hold what was in rows 7-10, rows 9 and 10 are blank, row 11 untouched.
TEST_F(video_scroll, window_moves_and_fills_only_inside) {
    struct row {
        uint8_t ah, al;
        const char* column_10;  // rows 4..11 at column 10 afterwards; '.' blank
    };
    const row rows[] = {
        {0x06, 2, "EHIJK..L"},
        {0x07, 2, "E..FGHIL"},
        {0x06, 0, "E......L"},  // AL 0 clears the window
        {0x07, 9, "E......L"},  // more lines than the window has: cleared too
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.ah) + " " + std::to_string(r.al));
        // Refill the screen, since the previous row of the table has scrolled it.
        SetUp();
        regs in;
        in.bh = 0x5A;
        in.ch = 5;
        in.cl = 10;
        in.dh = 10;
        in.dl = 20;
        s.call(r.ah, r.al, in);
        for (int i = 0; i < 8; ++i) {
            int line = 4 + i;
            char want = r.column_10[i];
            // Columns 10 and 20 are the window's first and last, so an edge treated as exclusive
            // would fail.
            for (int col : {10, 20}) {
                if (want == '.') {
                    EXPECT_EQ(s.ch(line, col), 0x20) << "row " << line << " col " << col;
                    EXPECT_EQ(s.attr(line, col), 0x5A) << "row " << line << " col " << col;
                } else {
                    EXPECT_EQ(s.ch(line, col), uint8_t(want)) << "row " << line << " col " << col;
                    // The attribute must travel with its character: 'H' comes from row 7 and
                    // carries attribute 7.
                    EXPECT_EQ(s.attr(line, col), uint8_t(want - 'A')) << "row " << line << " col " << col;
                }
            }
            // Columns beside the window stay as they were.
            EXPECT_EQ(s.ch(line, 9), uint8_t('A' + line));
            EXPECT_EQ(s.ch(line, 21), uint8_t('A' + line));
        }
    }
}

// DH and DL of FFh are cut to row 24 and column 79, leaving a window of rows 20-24 and columns
// 70-79. Row 21 moves to row 20, row 24 becomes blank, and column 69 beside the window keeps its
// letter.
TEST_F(video_scroll, window_past_the_screen_edge_is_clipped) {
    regs in;
    in.bh = 0x07;
    in.ch = 20;
    in.cl = 70;
    in.dh = 0xFF;
    in.dl = 0xFF;
    s.call(0x06, 1, in);
    EXPECT_EQ(s.ch(20, 79), 'A' + 21);
    EXPECT_EQ(s.ch(24, 79), 0x20);
    EXPECT_EQ(s.ch(24, 69), 'A' + 24);
    EXPECT_EQ(s.ch(0, 0, 1), 0x20);  // nothing spilled into page 1
}

// ---- characters at the cursor ----

TEST_F(video_cga, write_char_repeats_without_moving_the_cursor) {
    s.poke(0, 2, 0x20, 0x3C);
    s.locate(0, 78);
    regs r;
    r.bl = 0x1F;
    // Three characters from column 78 fill columns 78 and 79 of row 0 and column 0 of row 1.
    r.cx = 3;
    s.call(0x09, 'W', r);  // runs on into the next row
    EXPECT_EQ(s.cursor(), std::make_pair(0, 78));
    for (auto [row, col] : {std::pair{0, 78}, {0, 79}, {1, 0}}) {
        EXPECT_EQ(s.ch(row, col), 'W');
        EXPECT_EQ(s.attr(row, col), 0x1F);
    }
    // The cell after the third character must still be blank, so the count is exact.
    EXPECT_EQ(s.ch(1, 1), 0x20);

    s.locate(1, 1);
    r.cx = 2;
    s.call(0x0A, 'k', r);  // keeps the attributes
    EXPECT_EQ(s.ch(1, 1), 'k');
    EXPECT_EQ(s.attr(1, 1), 0x07);

    // AH=08h reads at the cursor, so it is moved onto one of the cells written above.
    s.locate(0, 79);
    regs got = s.call(0x08);
    EXPECT_EQ(got.al, 'W');
    EXPECT_EQ(got.ah, 0x1F);
}

// One cell is left on the page but 100 characters are asked for. The other 99 must be dropped,
// neither wrapped to the top nor written into page 1, which follows in memory.
TEST_F(video_cga, write_char_stops_at_the_end_of_the_page) {
    s.locate(24, 79);
    regs r;
    r.bl = 0x70;
    r.cx = 100;
    s.call(0x09, 'E', r);
    EXPECT_EQ(s.ch(24, 79), 'E');
    EXPECT_EQ(s.ch(0, 0, 1), 0x20);
    EXPECT_EQ(s.attr(0, 0, 1), 0x07);
}

TEST_F(video_cga, write_string_modes) {
    struct row {
        uint8_t al;
        const char* bytes;
        // Characters, not bytes: the strings with attributes hold four bytes and still count 2.
        uint16_t count;
        uint8_t attr_1;  // attribute of the second character
        bool moves;
    };
    // AL bit 0 moves the cursor and bit 1 says that each character is followed by its attribute.
    // The literals are split because \x takes as many hex digits as follow, and the 'b' would
    // otherwise become part of the number.
    const row rows[] = {
        {0, "ab", 2, 0x2E, false},
        {1, "ab", 2, 0x2E, true},
        {2, "a\x41" "b\x42", 2, 0x42, false},
        {3, "a\x41" "b\x42", 2, 0x42, true},
    };
    const far_ptr at{0x2000, 0x0100};
    for (const row& r : rows) {
        SCOPED_TRACE(int(r.al));
        s.v.reset();
        s.locate(1, 1);
        s.m.mem.write_string(at.linear(), r.bytes);
        regs in;
        in.bl = 0x2E;
        in.cx = r.count;
        // Starting at row 5, column 79 makes the second character wrap to row 6, column 0, so the
        // string's wrap is tested as well.
        in.dh = 5;
        in.dl = 79;
        in.es = at.seg;
        in.bp = at.off;
        s.call(0x13, r.al, in);
        EXPECT_EQ(s.ch(5, 79), 'a');
        EXPECT_EQ(s.ch(6, 0), 'b');
        EXPECT_EQ(s.attr(6, 0), r.attr_1);
        // Without the move bit the cursor must return to where locate put it, row 1, column 1, not
        // to the start of the string.
        EXPECT_EQ(s.cursor(), r.moves ? std::make_pair(6, 1) : std::make_pair(1, 1));
    }
}

// ---- pages and the screen a frontend sees ----

TEST_F(video_cga, read_screen_shows_the_active_page) {
    // Page 1 is written while page 0 is shown: its cursor and cells must already be in place when
    // the page is selected.
    s.locate(2, 3, 1);
    regs r;
    r.bh = 1;
    r.bl = 0x2A;
    r.cx = 1;
    s.call(0x09, 'P', r);
    EXPECT_EQ(s.card.read_screen().chars[2][3], 0x20);  // page 0 still shown

    s.call(0x05, 1);
    // One page of 4096 bytes into video memory is where the card now starts its display.
    EXPECT_EQ(bda16(s.m, bda::video_page_start), 4096);
    text_screen screen = s.card.read_screen();
    EXPECT_EQ(screen.chars[2][3], 'P');
    EXPECT_EQ(screen.attrs[2][3], 0x2A);
    EXPECT_EQ(screen.cursor_row, 2);
    EXPECT_EQ(screen.cursor_col, 3);
    EXPECT_FALSE(screen.monochrome);
    EXPECT_EQ(s.call(0x0F).bh, 1);

    s.call(0x05, 8);  // no such page
    EXPECT_EQ(bda8(s.m, bda::active_page), 1);
}

TEST_F(video_cga, cursor_shape_and_position_round_trip) {
    regs r;
    // Bit 5 of the high byte turns the cursor off: 26h has it set, 0Dh below does not.
    r.cx = 0x2607;
    s.call(0x01, 0, r);
    EXPECT_FALSE(s.card.read_screen().cursor_visible);
    r.cx = 0x0D0E;
    s.call(0x01, 0, r);
    EXPECT_TRUE(s.card.read_screen().cursor_visible);

    // Page 3 is not active, so this position is kept in the data area and the visible cursor stays
    // where it is.
    s.locate(7, 9, 3);
    regs q;
    q.bh = 3;
    regs got = s.call(0x03, 0, q);
    EXPECT_EQ(got.dh, 7);
    EXPECT_EQ(got.dl, 9);
    EXPECT_EQ(got.cx, 0x0D0E);

    s.locate(25, 0);  // off the screen hides it
    EXPECT_FALSE(s.card.read_screen().cursor_visible);
}

// The same call as on a colour card must land at B0000h and leave B8000h, where colour text would
// be, at zero.
TEST(video_mda, one_monochrome_page_at_b000) {
    screen s{adapter_kind::mda};
    regs r;
    r.bl = 0x70;
    r.cx = 1;
    s.call(0x09, 'M', r);
    EXPECT_EQ(s.m.mem.read8(0xB0000), 'M');
    EXPECT_EQ(s.m.mem.read8(0xB8000), 0);
    text_screen screen = s.card.read_screen();
    EXPECT_TRUE(screen.monochrome);
    EXPECT_EQ(screen.chars[0][0], 'M');
    EXPECT_EQ(screen.attrs[0][0], 0x70);

    // The monochrome mode has only page 0, so selecting page 1 is ignored, and so is placing its
    // cursor: the slot for page 1 keeps its zero.
    s.call(0x05, 1);
    EXPECT_EQ(bda8(s.m, bda::active_page), 0);
    s.locate(4, 4, 1);
    EXPECT_EQ(bda16(s.m, bda::cursor_pos + 2), 0);
}

// ---- what a program probes to learn the adapter ----

TEST(video_info, only_an_ega_answers_font_and_ega_information) {
    for (adapter_kind k : all_adapters) {
        SCOPED_TRACE(name(k));
        screen s{k};
        bool ega = k == adapter_kind::ega;

        regs font;
        // BH 2 is neither of the two fonts found through interrupt vectors, so the answer must be
        // the ROM font's own address. The registers below hold marker values, which must come back
        // unchanged from a CGA or MDA.
        font.bh = 2;
        font.cx = 0xBBBB;
        font.dl = 0xAA;
        font.es = 0x1234;
        font.bp = 0x5678;
        font = s.call(0x11, 0x30, font);
        EXPECT_EQ(font.cx, ega ? 14 : 0xBBBB);
        EXPECT_EQ(font.dl, ega ? 24 : 0xAA);
        EXPECT_EQ(font.es, ega ? devices::video_adapter::rom_font.seg : 0x1234);
        EXPECT_EQ(font.bp, ega ? devices::video_adapter::rom_font.off : 0x5678);

        regs info;
        info.bh = 0xEE;
        // 10h asks for EGA information; if it is still there after the call, no EGA answered.
        info.bl = 0x10;
        info.cx = 0xCCCC;
        info = s.call(0x12, 0, info);
        EXPECT_EQ(info.bl, ega ? 3 : 0x10);
        EXPECT_EQ(info.bh, ega ? 0 : 0xEE);
        // 0009h is CH 0 and CL 09h read as one word.
        EXPECT_EQ(info.cx, ega ? 0x0009 : 0xCCCC);
    }
}

TEST(video_info, unknown_functions_leave_registers_alone) {
    for (adapter_kind k : all_adapters) {
        // Function numbers the dispatcher has no case for, tried on each adapter.
        for (uint8_t ah : {0x04, 0x0B, 0x1A, 0x55, 0xFF}) {
            SCOPED_TRACE(std::string(name(k)) + " " + std::to_string(ah));
            screen s{k};
            regs in;
            in.ah = ah;
            in.al = 0x11;
            in.bx = 0x2233;
            in.cx = 0x4455;
            in.dx = 0x6677;
            in.es = 0x8899;
            in.bp = 0xAABB;
            regs out = in;
            s.v.int10(out);
            // The register sets are compared whole, so a change in any register fails the test,
            // not only in those a caller might look at.
            EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
        }
    }
}

}  // namespace
}  // namespace pc
