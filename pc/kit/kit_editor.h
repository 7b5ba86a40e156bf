#pragma once
// The text-editor field: a text of lines held by the kit and shown in a field of
// rows x columns of its window, which scrolls to keep the cursor in view. The
// program changes the text through these calls; the kit's own keys only move
// the cursor (arrows, PgUp, PgDn, Ctrl-PgUp start, Ctrl-PgDn end of the text).
//
// Positions are lines and columns of the text, counted from 0. The cursor stands
// on a character or just past the end of its line. A NUL byte in the text takes
// one column and shows as a blank; it is left out when the text is written.
//
// Two ways of showing the text, each off until the program sets it:
// - wrapping: a line wider than the field goes on in the rows below, as on a
//   terminal, and the view never moves sideways; the text keeps its lines, and
//   the rows that moves and pages count are the field's rows.
// - view only: no cursor is shown and the view no longer follows it; the calls
//   that move the cursor move the view instead (a move by rows and columns, a
//   page, the start, or the end: the last rows at column 0), inside the text.
#include <cstdint>
#include <functional>

#include "pc/crt/stdio.h"

struct kit_window;
struct kit_editor;

// The editor of field `field` of `w` (a field of kind KIT_FIELD_EDITOR), or null.
kit_editor* kit_editor_of(kit_window* w, int field);

// Empties the text; the cursor goes to the start.
void kit_editor_clear(kit_editor* e);
// Moves the cursor by `rows` lines (with wrapping: rows of the field) and `cols`
// columns, staying inside the text (a column move stops at the ends of its line).
void kit_editor_move(kit_editor* e, int rows, int cols);
// One field's height of lines toward the start, or toward the end.
void kit_editor_page_up(kit_editor* e);
void kit_editor_page_down(kit_editor* e);
// The cursor to the start of the text, or past its last character.
void kit_editor_start(kit_editor* e);
void kit_editor_end(kit_editor* e);
// Inserts `n` bytes at the cursor ('\n' starts a new line); the cursor moves past
// them. 0 when n < 0.
int kit_editor_insert(kit_editor* e, const char* bytes, int n);
// Deletes the character at (row, col); at the end of a line, the line end (the
// next line joins it). 0 when there is nothing there.
int kit_editor_delete_at(kit_editor* e, int row, int col);
// Appends everything left in `f`, read in pieces of 1000 bytes; the bytes read.
long kit_editor_load(kit_editor* e, crt::FILE* f);
// Writes the whole text to `f` and flushes it: the bytes written, -1 on a write error.
long kit_editor_write(kit_editor* e, crt::FILE* f);

// Where the cursor is, and the first line and column in view.
void kit_editor_cursor(const kit_editor* e, int* row, int* col);
void kit_editor_view(const kit_editor* e, int* top, int* left);
int kit_editor_lines(const kit_editor* e);

// Called with each key while the window runs with its cursor on the editor,
// after the window's special-key function; non-zero means the key is consumed.
using kit_editor_key_function = std::function<int(kit_editor*, uint16_t key)>;
void kit_editor_set_key_function(kit_editor* e, kit_editor_key_function fn);

// Wrapping, and view only (above): 1 on, 0 off. The field is drawn again.
void kit_editor_set_wrap(kit_editor* e, int wrap);
void kit_editor_set_view_only(kit_editor* e, int view_only);
