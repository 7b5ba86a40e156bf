#pragma once
// Appending a line of the event log or a record of the data log whole or not at
// all. DOS writes what fits on a full disk; a fragment left at the end would put
// every later line off its place. So the file's length is noted before the
// write, and a write that comes out short is cut back to it. What the file held
// before (a note of the user's, lines of any length, a Ctrl-Z an editor left)
// is never touched: the new bytes go after it.
#include <cstddef>

// `create`: a file that is missing is created; one that is there but cannot be
// opened for writing is left alone (never truncated). 1 when written whole.
int append_whole(const char* path, const void* data, int n, bool create);
