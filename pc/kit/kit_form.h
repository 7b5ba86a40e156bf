#pragma once
// Forms and menus: the fields of a window, bound to the program's own variables,
// which the window's run (kit_window_run, kit_window.h) edits. Fields are
// numbered in the order they were added, from 0; their row and column count
// inside the window.
#include <cstdint>
#include <functional>

#include "pc/kit/kit_window.h"

enum kit_field_type {
    KIT_FIELD_CHECK = 1,   // a 16-bit flag, 0 or 1
    KIT_FIELD_RADIO,       // a 16-bit flag, one set in its group
    KIT_FIELD_NUMBER,      // a 16-bit signed number
    KIT_FIELD_TEXT,        // a character buffer, NUL-ended, up to its maximum length
    KIT_FIELD_DISPLAY,     // shows a text, never edited, never under the cursor
    KIT_FIELD_BUTTON,      // ends the run with its code
    KIT_FIELD_ITEM,        // a menu item: ends the run with its code
    KIT_FIELD_EDITOR,      // a text of lines the program fills (kit_editor.h)
};

struct kit_field_spec {
    int type = KIT_FIELD_DISPLAY;
    int row = 0, col = 0;
    int width = 0;          // cells of the value (text, number, display); 0: the label's
    const char* label = ""; // shown before a check box or radio mark's text, or as a button
    int code = 0;           // buttons and items
    int group = 0;          // radio buttons of one group
    int height = 0;         // rows of an editor field (its width is its columns)
};

// The field's number, or -1.
int kit_field_add(kit_window* w, const kit_field_spec* spec);
int kit_field_count(const kit_window* w);
// Binding a field to the program's variable; 0 when the field is not of that kind.
int kit_field_bind_flag(kit_window* w, int field, uint16_t* flag);
int kit_field_bind_flag(kit_window* w, int field, int16_t* flag);
int kit_field_bind_number(kit_window* w, int field, int16_t* number);
// A text field edits `buffer` (at most `max_length` characters and the NUL); a
// display field shows it (max_length ignored).
int kit_field_bind_text(kit_window* w, int field, char* buffer, int max_length);

// Adds what a field format describes to the window, from the place the last
// format left off (row 0, column 0 at first):
//   @p[row,col]      moves the place;
//   @fh<d>[ label ]  a click field: a button whose code is its number among the
//                    window's buttons, from 1; the label is shown as written;
//   @fpd<d>[@[n,#]]  a display field n cells wide (bind its text afterwards);
//   @f<d>[@[n,#]]    a text field n cells wide;
//   anything else    text shown at the place.
// The place moves past what was added. The number of fields added, -1 when the
// format is malformed (what came before it stays).
int kit_window_add_format(kit_window* w, const char* format);

// The form's cursor; moving it to a display field or out of range fails (0).
int kit_form_set_cursor(kit_window* w, int field);
int kit_form_cursor(const kit_window* w);

// The special-key function: called with the window and each key before the kit
// handles it; non-zero means the key is consumed.
using kit_key_function = std::function<int(kit_window*, uint16_t key)>;
void kit_form_set_key_function(kit_window* w, kit_key_function fn);
// The grid movement a key function may pass keys to: arrows move to the nearest
// field in that direction by position; the rest is left to the kit (0).
int inter_field_grid(kit_window* w, uint16_t key);
// Ends the run from inside a key function, with `code`.
void kit_form_exit(kit_window* w, int code);
