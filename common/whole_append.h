#pragma once
// Appending a line of the event log or a record of the data log whole or not at
// all. DOS writes what fits on a full disk; a fragment left at the end would put
// every later line off its place. So the file is kept as `header` bytes followed
// by whole units of `n` bytes: a fragment found at the end is cut off before the
// new unit goes in, and a unit written short is cut off again.
#include <cstddef>

// `create`: a file that is missing is created; one that is there but cannot be
// opened for writing is left alone (never truncated). 1 when written whole.
int append_whole(const char* path, const void* data, int n, long header, bool create);

// The length of the whole part of a file of `length` bytes.
long whole_length(long length, long header, int n);
