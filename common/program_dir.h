#pragma once
// The program directory: the path by which a program was started, in upper
// case, cut after its last backslash (empty when it has none).

// `out` holds at least `size` bytes; a path too long for it gives "".
void program_directory(const char* start_path, char* out, int size);
