#pragma once
// A 9-pin dot-matrix printer's paper, as a model: the bytes it is sent move its
// head and its paper and leave dots on sheets of fanfold paper. No I/O; whoever
// owns one feeds it bytes and takes the finished sheets.
//
// Understood: ESC @ (reset: 1/6 inch line spacing, head to the left margin; the
// paper does not move), ESC L n1 n2 and ESC K n1 n2 with n1 + 256 n2 column
// bytes (dot graphics at 120 and 60 dots an inch, bit 7 the top pin), ESC A n
// (line spacing n/72 inch), ESC 2 (1/6 inch), CR, LF (line feed and carriage
// return), FF (to the top of the next sheet), TAB (stops every 8 characters)
// and text at 10 characters an inch in the font it is given. Other control
// bytes are ignored, and so is an ESC with a command it does not know, with the
// byte after it.
//
// Where dots land: across the sheet in 1/120 inch, down it in 1/144 inch. The 8
// graphics pins are 1/72 inch apart, the head's top pin on the current line; a
// character's 14 glyph rows are printed in two passes half a pin apart, so a
// line of text is as tall as a graphics band. A line 80 characters (8 inches)
// wide starts 1/4 inch in from the sheet's left edge; text that does not fit
// goes on the next line, graphics past the right end are lost. Paper moving past
// a sheet's end (by line feeds) finishes that sheet; dots printed across the
// perforation land on the next one.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc::devices {

// The printer's character generator: 256 glyphs of `height` rows, one byte a
// row, bit 7 the leftmost of 8 dots.
struct printer_font {
    const uint8_t* glyphs = nullptr;
    int height = 0;
};

// One sheet: a dot grid of 1/120 inch across and 1/144 inch down.
struct dot_page {
    static constexpr int x_per_inch = 120, y_per_inch = 144;
    int width = 0, height = 0;
    std::vector<uint8_t> dots;  // width x height, 1 where a dot was printed
    long dot_count = 0;
    bool dot(int x, int y) const { return dots[size_t(y) * size_t(width) + size_t(x)] != 0; }
};

class dot_matrix {
public:
    static constexpr int sheet_width = 1020, sheet_height = 1584;  // 8.5 x 11 inches
    static constexpr int left_margin = 30;                         // 1/4 inch
    static constexpr int line_columns = 80, char_width = 12;       // 10 characters an inch
    static constexpr int tab_width = 8 * char_width;

    explicit dot_matrix(printer_font font);

    void feed(uint8_t byte);
    // The sheets finished since the last call, oldest first.
    std::vector<dot_page> take_finished();
    // The sheet in the printer now.
    const dot_page& current() const { return sheet_; }
    // Feeds the sheet in the printer out as a form feed does, when anything is
    // printed on it (a printer that is switched off leaves its last sheet
    // readable this way). 1 when a sheet came out.
    int eject_if_printed();

    // Where the head is: the dot column and the row of its top pin.
    int head_x() const { return x_; }
    int head_y() const { return y_; }
    int line_spacing() const { return spacing_; }  // in 1/144 inch

private:
    enum class state { text, escape, spacing_arg, count_low, count_high, graphics };

    void reset();
    void character(uint8_t c);
    void graphics_column(uint8_t pins);
    void line_feed(int rows);
    void form_feed();
    void finish_sheet(int rows_moved);
    void set_dot(int x, int y);

    printer_font font_;
    dot_page sheet_;
    // Dots printed below the sheet's end, waiting for the next sheet: the rows
    // a band or a line of text can reach past it.
    std::vector<uint8_t> overflow_;
    long overflow_count_ = 0;
    std::vector<dot_page> finished_;

    state state_ = state::text;
    uint8_t command_ = 0;
    int count_ = 0, column_step_ = 1;
    int x_ = 0, y_ = 0, spacing_ = 24;
};

// A sheet as a picture a person can look at: `dpi` pixels an inch both ways,
// white paper with round dots of `dot_diameter` inches, 8-bit grey (0 black).
// A 9-pin head's pins are 1/72 inch apart and each leaves a round dot a little
// wider than that, as the ribbon's ink spreads: neighbouring dots overlap, so
// dots printed side by side make a solid area, as on paper.
constexpr double pin_dot_diameter = 1.0 / 64;
struct paper_picture {
    int width = 0, height = 0;
    std::vector<uint8_t> grey;
    uint8_t at(int x, int y) const { return grey[size_t(y) * size_t(width) + size_t(x)]; }
};
paper_picture draw_paper(const dot_page& page, int dpi = 240, double dot_diameter = pin_dot_diameter);

}  // namespace pc::devices
