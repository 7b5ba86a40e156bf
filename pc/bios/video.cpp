/*
 * Answers INT 10h by keeping the BIOS data area, video memory and the adapter in step. A mode set
 * picks a row of the mode table, and the other services take segment, page size and dimensions
 * from it through mode_. Teletype and string output go through put, which reads the cursor from
 * the data area, draws, scrolls when needed and stores the cursor again. Programs can write the
 * data area themselves, so a cursor or page read from it is checked before it addresses a cell.
 * Call reset first: the constructor chooses a mode but writes nothing.
 */
#include "pc/bios/video.h"

#include <algorithm>

#include "pc/bios/bda.h"

namespace pc {

// A mode some adapters support. Graphics modes draw through the planes; the text
// services below check `text`.
struct bios_video::mode_info {
    uint8_t number;
    uint8_t adapters;  // bit per adapter_kind
    bool text;
    uint16_t segment;
    int columns, rows;
    // Bytes from one page to the next, not bytes shown: 80 x 25 cells take 4000, but text pages
    // lie 4096 apart.
    uint16_t page_size;
    uint8_t pages;
    uint16_t crtc;
    uint16_t cursor_shape;
};

namespace {

constexpr uint8_t bit(adapter_kind k) { return uint8_t(1u << int(k)); }

constexpr uint8_t blank_char = 0x20, blank_attr = 0x07;
constexpr uint8_t ega_char_height = 14;
// Colour of the teletype's characters when DOS writes in graphics mode.
constexpr uint8_t console_colour = 0x07;
// AL bit 7 of a mode set: keep what video memory holds.
constexpr uint8_t mode_keep_memory = 0x80;
// Equipment bits 4-5: the initial video mode, 10b colour 80x25, 11b monochrome.
constexpr uint16_t equipment_video = 0x0030, equipment_colour_80 = 0x0020, equipment_mono_80 = 0x0030;
// AL of AH=13h: bit 0 moves the cursor, bit 1 the string holds attributes.
constexpr uint8_t string_moves_cursor = 0x01, string_has_attrs = 0x02;

// The codes put acts on instead of drawing, so no attribute applies to them.
bool is_teletype_control(uint8_t c) { return c == 0x07 || c == 0x08 || c == 0x0A || c == 0x0D; }

uint32_t bda_at(uint16_t off) { return bda::base + off; }

}  // namespace

// Number and adapter must both match: 10h on a CGA gives null, and so does 07h on an EGA. The rows
// are static, so the pointer stays valid.
const bios_video::mode_info* bios_video::find_mode(adapter_kind kind, uint8_t number) {
    static constexpr mode_info modes[] = {
        {0x03, bit(adapter_kind::ega) | bit(adapter_kind::cga), true, 0xB800, 80, 25, 4096, 8, 0x3D4, 0x0607},
        {0x07, bit(adapter_kind::mda), true, 0xB000, 80, 25, 4096, 1, 0x3B4, 0x0B0C},
        {0x10, bit(adapter_kind::ega), false, 0xA000, 80, 25, 0x8000, 1, 0x3D4, 0x0607},
    };
    for (const mode_info& mi : modes)
        if (mi.number == number && (mi.adapters & bit(kind))) return &mi;
    return nullptr;
}

// mode_ is chosen here so that mode() and graphics() have a row to read before reset. The choice
// calls kind(), which needs adapter_; that member is declared earlier and so is initialised first.
bios_video::bios_video(machine& m, devices::video_adapter& adapter)
    : m_(m), adapter_(adapter), mode_(find_mode(kind(), kind() == adapter_kind::mda ? 0x07 : 0x03)) {}

uint8_t bios_video::mode() const { return mode_->number; }

bool bios_video::graphics() const { return !mode_->text; }

void bios_video::reset() {
    bool mono = kind() == adapter_kind::mda;
    // Only bits 4-5 are replaced: on a CGA, C2F1h becomes C2E1h.
    uint16_t eq = m_.mem.read16(bda_at(bda::equipment)) & ~equipment_video;
    eq |= mono ? equipment_mono_80 : equipment_colour_80;
    m_.mem.write16(bda_at(bda::equipment), eq);
    // The character generator in the adapter's ROM is the graphics modes' font.
    if (kind() == adapter_kind::ega) m_.set_vector(0x43, devices::video_adapter::rom_font);
    set_mode(mono ? 0x07 : 0x03);
}

// An unsupported mode returns false before anything is written, so the old mode, screen and cursor
// survive it.
bool bios_video::set_mode(uint8_t al) {
    const mode_info* mi = find_mode(kind(), uint8_t(al & ~mode_keep_memory));
    if (!mi) return false;
    mode_ = mi;
    memory& mem = m_.mem;
    mem.write8(bda_at(bda::video_mode), mi->number);
    mem.write16(bda_at(bda::video_columns), uint16_t(mi->columns));
    mem.write16(bda_at(bda::video_page_size), mi->page_size);
    mem.write16(bda_at(bda::video_page_start), 0);
    // All eight slots are cleared even when the mode has one page, so no position from an earlier
    // mode is left behind.
    for (int p = 0; p < 8; ++p) mem.write16(bda_at(uint16_t(bda::cursor_pos + 2 * p)), 0);
    mem.write16(bda_at(bda::cursor_shape), mi->cursor_shape);
    mem.write8(bda_at(bda::active_page), 0);
    mem.write16(bda_at(bda::crtc_base), mi->crtc);
    // On CGA and MDA these locations keep whatever they held.
    if (kind() == adapter_kind::ega) {
        mem.write8(bda_at(bda::video_rows), uint8_t(mi->rows - 1));
        mem.write16(bda_at(bda::char_height), ega_char_height);
    }
    adapter_.set_mode({!mi->text, mi->segment, mi->columns, mi->rows});
    adapter_.set_cursor_shape(mi->cursor_shape);
    bool clear = !(al & mode_keep_memory);
    if (clear && mi->text) {
        uint32_t base = uint32_t(mi->segment) << 4;
        // Clears every page, not just the visible one: 4096 x 8 = 32768 bytes in mode 3, two per
        // cell.
        for (uint32_t i = 0; i < uint32_t(mi->page_size) * mi->pages; i += 2) {
            mem.write8(base + i, blank_char);
            mem.write8(base + i + 1, blank_attr);
        }
    }
    if (clear && !mi->text) {
        adapter_.planes().clear();
        // The shadow remembers which characters were drawn. Left alone, it would make AH=08h
        // report text that is gone from the planes.
        adapter_.shadow().clear();
    }
    // A mode set loads the standard colours, as the EGA BIOS does.
    adapter_.palette().reset();
    return true;
}

// The limit follows the current mode: page 1 exists in mode 3, but not in mode 7 or 10h.
bool bios_video::valid_page(uint8_t page) const { return page < mode_->pages; }

uint8_t bios_video::active_page() const {
    uint8_t p = m_.mem.read8(bda_at(bda::active_page));
    return valid_page(p) ? p : 0;  // a program may have poked the data area
}

// Linear address of a cell's character; the attribute is the next byte. In mode 3, page 1, row 2,
// column 3 is B8000h + 1000h + 163 * 2 = B9146h. Nothing is clamped here, so callers must pass a
// position inside the page.
uint32_t bios_video::cell(uint8_t page, int row, int col) const {
    return (uint32_t(mode_->segment) << 4) + uint32_t(page) * mode_->page_size +
           uint32_t(row * mode_->columns + col) * 2;
}

// A stored FFFFh comes back as 184Fh, row 24 and column 79.
uint16_t bios_video::cursor(uint8_t page) const {
    uint16_t pos = m_.mem.read16(bda_at(uint16_t(bda::cursor_pos + 2 * page)));
    // Keep what we address inside the page even if the data area holds nonsense.
    int row = std::min<int>(pos >> 8, mode_->rows - 1);
    int col = std::min<int>(pos & 0xFF, mode_->columns - 1);
    return uint16_t(row << 8 | col);
}

// The position is stored as given, so a program can move the cursor off the screen to hide it;
// cursor() clamps it when a cell is needed.
void bios_video::set_cursor(uint8_t page, int row, int col) {
    uint16_t pos = uint16_t(row << 8 | col);
    m_.mem.write16(bda_at(uint16_t(bda::cursor_pos + 2 * page)), pos);
    // The card has one cursor: the active page's.
    if (page == active_page()) adapter_.set_cursor(uint8_t(pos >> 8), uint8_t(pos));
}

// The caller must have checked the page. In mode 3, page 1 starts at byte 4096.
void bios_video::select_page(uint8_t page) {
    m_.mem.write8(bda_at(bda::active_page), page);
    uint16_t start = uint16_t(page * mode_->page_size);
    m_.mem.write16(bda_at(bda::video_page_start), start);
    adapter_.set_display_start(start);
    // The raw word is used rather than cursor(), so a cursor parked off the screen stays hidden
    // when its page is shown.
    uint16_t pos = m_.mem.read16(bda_at(uint16_t(bda::cursor_pos + 2 * page)));
    adapter_.set_cursor(uint8_t(pos >> 8), uint8_t(pos));
}

void bios_video::set_cursor_shape(uint16_t shape) {
    m_.mem.write16(bda_at(bda::cursor_shape), shape);
    adapter_.set_cursor_shape(shape);
}

// The window's edges are inclusive. This moves character and attribute pairs in video memory, so
// it suits text modes only; graphics modes use scroll_graphics.
void bios_video::scroll(uint8_t page, int top, int left, int bottom, int right, int lines, uint8_t attr,
                        bool up) {
    // Only the far edges need clipping: a top or left beyond the screen then fails the test below
    // and nothing is touched.
    bottom = std::min(bottom, mode_->rows - 1);
    right = std::min(right, mode_->columns - 1);
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    // Zero lines, or more than the window has, blanks all of it: the copy loop then runs no times.
    if (lines == 0 || lines > height) lines = height;
    memory& mem = m_.mem;
    int width = (right - left + 1) * 2;
    uint8_t line[2 * 256];
    // Rows are copied starting at the edge they move towards, so each is read before it is
    // overwritten. Rows 5-10 scrolled up by 2 copy 7 to 5, 8 to 6, 9 to 7 and 10 to 8; scrolled
    // down, they start with 8 to 10.
    for (int i = 0; i < height - lines; ++i) {
        int dst = up ? top + i : bottom - i;
        int src = up ? dst + lines : dst - lines;
        mem.read_block(cell(page, src, left), line, size_t(width));
        mem.write_block(cell(page, dst, left), line, size_t(width));
    }
    // Blanks the rows left at the other edge: 10 and 9 in the upward example, 5 and 6 in the
    // downward one.
    for (int i = 0; i < lines; ++i) {
        int row = up ? bottom - i : top + i;
        for (int col = left; col <= right; ++col) {
            mem.write8(cell(page, row, col), blank_char);
            mem.write8(cell(page, row, col) + 1, attr);
        }
    }
}

void bios_video::put(uint8_t page, uint8_t c, int attr) {
    uint16_t pos = cursor(page);
    int row = pos >> 8, col = pos & 0xFF;
    switch (c) {
    case 0x07:
        // The callback is optional, and calling an empty std::function would throw. The bell
        // returns early because the cursor does not move.
        if (on_bell) on_bell();
        return;
    case 0x08:
        if (col > 0) --col;
        break;
    case 0x0D:
        col = 0;
        break;
    case 0x0A:
        // Line feed keeps the column; returning to column 0 takes a separate 0Dh.
        ++row;
        break;
    default:
        if (!mode_->text) {
            adapter_.draw_char(row, col, c, uint8_t(attr));
        } else {
            m_.mem.write8(cell(page, row, col), c);
            if (attr >= 0) m_.mem.write8(cell(page, row, col) + 1, uint8_t(attr));
        }
        // The wrap happens at once: after a character in column 79 the cursor is already at column
        // 0 of the next row.
        if (++col == mode_->columns) {
            col = 0;
            ++row;
        }
        break;
    }
    // Line feed and wrap both end here. The clamped cursor starts at row 24 at most, so one step
    // never goes beyond row 25 and a single line of scrolling is enough.
    if (row == mode_->rows) {
        row = mode_->rows - 1;
        if (!mode_->text) {
            scroll_graphics(0, 0, mode_->rows - 1, mode_->columns - 1, 1, 0, true);
        } else {
            // The new line takes the attribute of the cell the cursor lands on.
            uint8_t fill = m_.mem.read8(cell(page, row, col) + 1);
            scroll(page, 0, 0, mode_->rows - 1, mode_->columns - 1, 1, fill, true);
        }
    }
    set_cursor(page, row, col);
}

// -1 keeps the attribute already in the cell; graphics mode has none and needs a colour.
void bios_video::teletype(uint8_t c) { put(active_page(), c, mode_->text ? -1 : console_colour); }

// CX counts characters, not bytes: with attributes in the string, 2 * CX bytes are read from
// ES:BP.
void bios_video::write_string(regs& r) {
    if (!valid_page(r.bh)) return;
    uint16_t saved = cursor(r.bh);
    set_cursor(r.bh, std::min<int>(r.dh, mode_->rows - 1), std::min<int>(r.dl, mode_->columns - 1));
    bool with_attrs = r.al & string_has_attrs;
    far_ptr src{r.es, r.bp};
    for (uint16_t i = 0; i < r.cx; ++i) {
        uint8_t c = m_.mem.read8(src);
        src = src + 1;
        int attr = r.bl;
        if (with_attrs) {
            attr = m_.mem.read8(src);
            src = src + 1;
        }
        put(r.bh, c, is_teletype_control(c) ? -1 : attr);
    }
    // put has been moving the real cursor all along, so it must be set back when AL bit 0 is
    // clear.
    if (!(r.al & string_moves_cursor)) set_cursor(r.bh, saved >> 8, saved & 0xFF);
}

void bios_video::font_info(regs& r) {
    // Font information exists only where an EGA BIOS answers. BH picks the table:
    // 0 and 1 the fonts INT 1Fh and 43h point at, any other the ROM's 8x14.
    if (kind() != adapter_kind::ega || r.al != 0x30) return;
    far_ptr table = r.bh == 0   ? m_.get_vector(0x1F)
                    : r.bh == 1 ? m_.get_vector(0x43)
                                : devices::video_adapter::rom_font;
    r.cx = ega_char_height;
    r.dl = uint8_t(mode_->rows - 1);
    r.es = table.seg;
    r.bp = table.off;
}

// Writes AL CX times from the cursor without moving it. Codes such as 0Ah are stored or drawn as
// characters here, since put is not involved.
void bios_video::write_chars(regs& r) {
    if (!valid_page(r.bh)) return;
    uint16_t pos = cursor(r.bh);
    // As a cell number the position runs on across row ends. At row 24, column 79 it is 1999, so
    // of 100 characters only 2000 - 1999 = 1 is written.
    int first = (pos >> 8) * mode_->columns + (pos & 0xFF);
    int n = std::min<int>(r.cx, mode_->rows * mode_->columns - first);  // not past the page
    for (int i = 0; i < n; ++i) {
        int row = (first + i) / mode_->columns, col = (first + i) % mode_->columns;
        if (!mode_->text) {
            // Graphics modes have no attributes: both functions draw in colour BL.
            adapter_.draw_char(row, col, r.al, r.bl);
            continue;
        }
        uint32_t a = cell(r.bh, row, col);
        m_.mem.write8(a, r.al);
        if (r.ah == 0x09) m_.mem.write8(a + 1, r.bl);
    }
}

// Results go back in r. A function, page or adapter that is not supported changes no register,
// which is how programs detect what is missing.
void bios_video::int10(regs& r) {
    memory& mem = m_.mem;
    switch (r.ah) {
    case 0x00:
        set_mode(r.al);
        break;
    case 0x01:
        if (mode_->text) set_cursor_shape(r.cx);
        break;
    case 0x02:
        if (valid_page(r.bh)) set_cursor(r.bh, r.dh, r.dl);
        break;
    case 0x03:
        if (valid_page(r.bh)) {
            // Returns the stored position unclamped, so a program reads back exactly what it set,
            // even off the screen.
            r.dx = mem.read16(bda_at(uint16_t(bda::cursor_pos + 2 * r.bh)));
            r.cx = mem.read16(bda_at(bda::cursor_shape));
        }
        break;
    case 0x05:
        if (valid_page(r.al)) select_page(r.al);
        break;
    case 0x06:
    case 0x07:
        if (mode_->text)
            scroll(active_page(), r.ch, r.cl, r.dh, r.dl, r.al, r.bh, r.ah == 0x06);
        else
            scroll_graphics(r.ch, r.cl, r.dh, r.dl, r.al, r.bh, r.ah == 0x06);
        break;
    case 0x08:
        if (valid_page(r.bh)) {
            uint16_t pos = cursor(r.bh);
            if (mode_->text) {
                // The character is the low byte in memory and lands in AL, the attribute in AH.
                r.ax = mem.read16(cell(r.bh, pos >> 8, pos & 0xFF));
            } else {
                // The EGA BIOS recognises the glyph in the cell; the shadow knows it.
                text_screen s = adapter_.shadow_screen();
                r.al = s.chars[pos >> 8][pos & 0xFF];
                r.ah = 0;
            }
        }
        break;
    case 0x09:
    case 0x0A:
        write_chars(r);
        break;
    case 0x0C:
        if (!mode_->text) {
            if (r.al & devices::video_adapter::xor_colour)
                adapter_.planes().xor_pixel(r.cx, r.dx, r.al & 0x0F);
            else
                adapter_.planes().set_pixel(r.cx, r.dx, r.al & 0x0F);
        }
        break;
    case 0x0D:
        if (!mode_->text) r.al = adapter_.planes().pixel(r.cx, r.dx);
        break;
    case 0x0E:
        // BH is ignored, the active page decides. BL is the colour in graphics mode and has no
        // effect in text mode.
        put(active_page(), r.al, mode_->text ? -1 : r.bl);
        break;
    case 0x0F:
        r.al = mode_->number;
        r.ah = uint8_t(mode_->columns);
        r.bh = active_page();
        break;
    case 0x10:
        palette_service(r);
        break;
    case 0x11:
        font_info(r);
        break;
    case 0x12:
        // A BL still 10h after the call tells a program there is no EGA.
        if (kind() == adapter_kind::ega && r.bl == 0x10) {
            r.bh = 0;     // colour
            r.bl = 3;     // 256K
            r.ch = 0;
            r.cl = 0x09;  // switch settings
        }
        break;
    case 0x13:
        write_string(r);
        break;
    default:
        break;
    }
}

}  // namespace pc
