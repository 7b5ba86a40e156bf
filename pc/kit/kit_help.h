#pragma once
// Help by chapter from the program's help file (its format: docs/kit.md). The
// program opens the file and starts help on it once; help then shows a chapter
// in the help window, scrolled with Up, Down, PgUp, PgDn, Ctrl-PgUp and
// Ctrl-PgDn, until Esc (or a right or middle click) takes the window away and
// what lay beneath comes back. F1 in a running window shows that window's chapter.
#include "pc/crt/stdio.h"

struct kit_window;

enum {
    KIT_HELP_OK = 0,
    KIT_HELP_NO_FILE = 1,    // no file, or no room for text
    KIT_HELP_NOT_HELP = 2,   // the file does not begin with the help file's version line
    KIT_HELP_NO_CHAPTER = 3, // the file holds no chapter
};

// The kit's help window: 10 rows of 30 inside a border, its box over rows 6-17
// and columns 24-55 (in graphics the pixels 192,84 to 447,251).
kit_window* kit_help_window(void);
// Starts help on `file`, open for reading and kept open by the program; a
// chapter's text is read into `buffer_size` bytes (the rest is cut); the text
// shows in `window` (null: the kit's help window). KIT_HELP_OK or why not.
int kit_help_start(crt::FILE* file, int buffer_size, kit_window* window);
// Shows chapter `chapter` from its paragraph `paragraph` (0: the start) and waits
// until the user leaves it. 0 (and the bell) when help is not started, the file
// has no such chapter or cannot be read.
int kit_help_show(int chapter, int paragraph);
// The chapter F1 shows while `w` runs; 0: none.
void kit_window_set_help(kit_window* w, int chapter);
