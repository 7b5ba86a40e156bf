#include "common/program_dir.h"

#include <cstring>

void program_directory(const char* start_path, char* out, int size) {
    out[0] = 0;
    const char* last = std::strrchr(start_path, '\\');
    if (!last) return;
    int n = int(last - start_path) + 1;
    if (n >= size) return;
    for (int i = 0; i < n; ++i) {
        char c = start_path[i];
        out[i] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
    out[n] = 0;
}
