/*
 * Turns a printer's byte stream into dots on sheets. feed is a state machine that keeps its state
 * between calls, so a command may arrive in pieces; text and graphics both end in set_dot. Dots
 * below the sheet's end wait in overflow_ until finish_sheet puts them on the next sheet.
 * draw_paper stands apart and renders a sheet as a grey picture.
 */
#include "pc/devices/dot_matrix.h"

#include <algorithm>
#include <cmath>

namespace pc::devices {

namespace {
constexpr uint8_t esc = 0x1B, cr = 0x0D, lf = 0x0A, ff = 0x0C, tab = 0x09;
constexpr int pin_pitch = 2;              // 1/72 inch in 1/144 inch rows
constexpr int pins = 8;
// A graphics band starting on the sheet's last row reaches 14 rows further down, within these 16.
constexpr int overflow_rows = 2 * pins;   // the lowest a head's dot can reach below its line
constexpr int default_spacing = 12 * pin_pitch;  // 1/6 inch
constexpr int line_width = dot_matrix::line_columns * dot_matrix::char_width;

dot_page blank_sheet() {
    dot_page p;
    p.width = dot_matrix::sheet_width;
    p.height = dot_matrix::sheet_height;
    p.dots.assign(size_t(p.width) * size_t(p.height), 0);
    return p;
}
}  // namespace

dot_matrix::dot_matrix(printer_font font)
    : font_(font), sheet_(blank_sheet()), overflow_(size_t(sheet_width) * overflow_rows, 0) {}

void dot_matrix::reset() {
    spacing_ = default_spacing;
    x_ = 0;
}

void dot_matrix::feed(uint8_t byte) {
    switch (state_) {
    case state::text:
        break;
    case state::escape:
        command_ = byte;
        // Set first, so commands without arguments and unknown ones end here; those with arguments
        // override it below.
        state_ = state::text;
        if (byte == '@') reset();
        else if (byte == '2') spacing_ = default_spacing;
        else if (byte == 'A') state_ = state::spacing_arg;
        else if (byte == 'L' || byte == 'K') state_ = state::count_low;
        return;
    case state::spacing_arg:
        spacing_ = byte * pin_pitch;
        state_ = state::text;
        return;
    case state::count_low:
        count_ = byte;
        state_ = state::count_high;
        return;
    case state::count_high:
        count_ += byte * 256;
        column_step_ = command_ == 'K' ? 2 : 1;  // 60 or 120 dots an inch
        // The count comes low byte first: 0xE0, 0x01 gives 224 + 256 = 480 columns. A count of
        // zero must skip graphics, where the countdown would pass zero without stopping.
        state_ = count_ ? state::graphics : state::text;
        return;
    case state::graphics:
        // Every byte is dot data here, even one equal to ESC or LF.
        graphics_column(byte);
        if (--count_ == 0) state_ = state::text;
        return;
    }
    switch (byte) {
    case esc: state_ = state::escape; break;
    case cr: x_ = 0; break;
    case lf: line_feed(spacing_); break;
    case ff: form_feed(); break;
    case tab:
        // From column 100 the next stop is (100 / 96 + 1) * 96 = 192. From 864 it would be 960,
        // the line's end, so the head stays.
        if ((x_ / tab_width + 1) * tab_width < line_width) x_ = (x_ / tab_width + 1) * tab_width;
        break;
    default:
        if (byte >= 0x20 && byte != 0x7F) character(byte);
        break;
    }
}

void dot_matrix::set_dot(int x, int y) {
    if (x < 0 || x >= sheet_width || y < 0) return;
    if (y < sheet_height) {
        uint8_t& d = sheet_.dots[size_t(y) * sheet_width + size_t(x)];
        // Counts a dot only the first time it is struck, so overprinting does not inflate the
        // total.
        sheet_.dot_count += !d;
        d = 1;
    } else if (y < sheet_height + overflow_rows) {
        uint8_t& d = overflow_[size_t(y - sheet_height) * sheet_width + size_t(x)];
        overflow_count_ += !d;
        d = 1;
    }
}

void dot_matrix::character(uint8_t c) {
    // Tested before printing, so the 80th character ends exactly at 960 and only an 81st starts a
    // new line.
    if (x_ + char_width > line_width) line_feed(spacing_);  // the line is full
    if (font_.glyphs) {
        const uint8_t* glyph = font_.glyphs + size_t(c) * size_t(font_.height);
        for (int row = 0; row < font_.height && row < overflow_rows; ++row)
            for (int bit = 0; bit < 8; ++bit)
                if (glyph[row] & (0x80 >> bit)) set_dot(left_margin + x_ + bit, y_ + row);
    }
    x_ += char_width;
}

void dot_matrix::graphics_column(uint8_t column) {
    if (x_ < line_width)
        for (int pin = 0; pin < pins; ++pin)
            if (column & (0x80 >> pin)) set_dot(left_margin + x_, y_ + pin * pin_pitch);
    // The head moves on even past the line's end, so text following an overlong band wraps first.
    x_ += column_step_;
}

void dot_matrix::line_feed(int rows) {
    x_ = 0;
    y_ += rows;
    // From row 1580 a feed of 24 reaches 1604, which becomes row 20 of the next sheet.
    if (y_ >= sheet_height) finish_sheet(sheet_height);
}

void dot_matrix::form_feed() {
    x_ = 0;
    finish_sheet(sheet_height);
    y_ = 0;
}

void dot_matrix::finish_sheet(int rows_moved) {
    finished_.push_back(std::move(sheet_));
    sheet_ = blank_sheet();
    // What was printed past the perforation is at the top of the new sheet.
    std::copy(overflow_.begin(), overflow_.end(), sheet_.dots.begin());
    // The count must travel with the copied dots, or eject_if_printed could take the new sheet for
    // a blank one.
    sheet_.dot_count = overflow_count_;
    std::fill(overflow_.begin(), overflow_.end(), 0);
    overflow_count_ = 0;
    y_ = std::max(0, y_ - rows_moved);
}

std::vector<dot_page> dot_matrix::take_finished() {
    std::vector<dot_page> out;
    out.swap(finished_);
    return out;
}

int dot_matrix::eject_if_printed() {
    if (!sheet_.dot_count && !overflow_count_) return 0;
    form_feed();
    return 1;
}

paper_picture draw_paper(const dot_page& page, int dpi, double dot_diameter) {
    paper_picture pic;
    pic.width = int(std::lround(double(page.width) * dpi / dot_page::x_per_inch));
    pic.height = int(std::lround(double(page.height) * dpi / dot_page::y_per_inch));
    pic.grey.assign(size_t(pic.width) * size_t(pic.height), 0xFF);
    // The grid is finer down than across, so the scales differ: at 240 dpi a cell is 2 pixels wide
    // and about 1.67 high.
    const double sx = double(dpi) / dot_page::x_per_inch, sy = double(dpi) / dot_page::y_per_inch;
    const double r = dot_diameter * dpi / 2, r2 = r * r;
    // Bounds the square searched around each dot: at 240 dpi and 1/64 inch the radius is 1.875,
    // giving a reach of 3. The distance test below then cuts out the circle.
    const int reach = int(std::ceil(r)) + 1;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            if (!page.dot(x, y)) continue;
            // The dot's centre, in the middle of its grid cell.
            const double cx = (x + 0.5) * sx, cy = (y + 0.5) * sy;
            const int px0 = std::max(0, int(cx) - reach), px1 = std::min(pic.width - 1, int(cx) + reach);
            const int py0 = std::max(0, int(cy) - reach), py1 = std::min(pic.height - 1, int(cy) + reach);
            for (int py = py0; py <= py1; ++py)
                for (int px = px0; px <= px1; ++px) {
                    const double dx = px + 0.5 - cx, dy = py + 0.5 - cy;
                    if (dx * dx + dy * dy <= r2) pic.grey[size_t(py) * size_t(pic.width) + size_t(px)] = 0x20;
                }
        }
    return pic;
}

}  // namespace pc::devices
