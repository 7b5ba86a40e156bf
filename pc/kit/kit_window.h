#pragma once
// Windows: a box of rows and columns with a border, colours, an opening effect
// and a mouse handler, holding a form (fields) or a menu (items). Painting puts a
// window on the display and keeps what lay beneath; removing it puts that back
// exactly (in graphics mode pixel for pixel); destroying it also frees it.
//
// Keys while a window runs: the window's special-key function sees each key
// first (non-zero: consumed). Then Esc ends the run with KIT_ESCAPED; KIT_SELECT
// (and Space on a check box or radio button) acts on the field under the cursor:
// a check box flips, a radio button sets its flag and clears the rest of its
// group, a button or menu item ends the run with its code. Enter selects a menu
// item and moves to the next field elsewhere; Tab, Shift-Tab, Up and Down move in
// field order, and Left and Right on a menu item move as inter_field_grid does;
// text and number fields take characters, Backspace, Left and Right; F1 shows the
// window's help chapter (kit_help.h). An editor field under the cursor sees keys
// before all of these (kit_editor.h). Fields and key functions: kit_form.h.
#include <cstdint>

struct kit_window;

// The kit's named objects a window is built with.
struct kit_window_class { const char* name; };
struct kit_border { const char* name; uint8_t chars[6]; };  // corners tl tr bl br, horizontal, vertical
struct kit_explode { const char* name; int steps; };
struct kit_mouse_class { const char* name; int greedy; };
extern const kit_window_class sedwin_Class;
extern const kit_border bd_box;        // single line
extern const kit_explode exp_std;      // grows from the centre
// A left click on a field moves the cursor there and selects it.
extern const kit_mouse_class sedmou_Click;
// As sedmou_Click; a left click on no field ends the window with code 0.
extern const kit_mouse_class sedmou_GreedyClick;

// Paint mask bits; KIT_PAINT_ALL (15) paints everything.
enum {
    KIT_PAINT_BORDER = 1,
    KIT_PAINT_BACKGROUND = 2,
    KIT_PAINT_TEXT = 4,
    KIT_PAINT_FIELDS = 8,
    KIT_PAINT_ALL = 15,
};

// Colour roles, in the order kit_window_set_colors takes them.
enum {
    KIT_COLOR_NORMAL = 0,   // inside and fields
    KIT_COLOR_BORDER = 1,
    KIT_COLOR_CURSOR = 2,   // the field under the cursor
    KIT_COLOR_BUTTON = 3,   // buttons and items (0: as normal)
    KIT_COLOR_BUTTON_CURSOR = 4,  // a button under the cursor (0: as cursor)
    KIT_COLORS = 5,
};

// A new window of `cls` with no border, 1 x 1 at the top left, no fields.
kit_window* kit_window_create(const kit_window_class* cls);
void kit_window_set_colors(kit_window* w, uint8_t normal, uint8_t border, uint8_t cursor, uint8_t button,
                           uint8_t button_cursor);
void kit_window_set_border(kit_window* w, const kit_border* border);  // null: none
// The top-left cell of the window's box (its border when it has one), and the
// size of the inside in rows and columns.
void kit_window_set_position(kit_window* w, int row, int col);
void kit_window_set_size(kit_window* w, int rows, int cols);
void kit_window_set_explode(kit_window* w, const kit_explode* effect);
void kit_window_set_mouse(kit_window* w, const kit_mouse_class* handler);
// A label drawn inside the window at (row, col) of the inside.
void kit_window_add_text(kit_window* w, int row, int col, const char* text);
// Draws the parts of `mask`; the first paint after the window came on the display
// keeps what lay beneath it.
int kit_window_paint(kit_window* w, int mask);
int kit_window_shown(const kit_window* w);
// Takes the window off the display; what lay beneath comes back.
void kit_window_remove(kit_window* w);
// Removes (if shown) and frees the window.
void kit_window_destroy(kit_window* w);

constexpr int KIT_ESCAPED = -1;

// Runs the window modally (painting it first when it is not shown); the code of
// the field or button that ended it, or KIT_ESCAPED.
int kit_window_run(kit_window* w);
// A menu is a window of items: the chosen item's code, or KIT_ESCAPED.
inline int kit_menu_run(kit_window* w) { return kit_window_run(w); }
