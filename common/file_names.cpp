#include "common/file_names.h"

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

int program_path(char* out, int size, const char* dir, const char* name, const char* extension) {
    out[0] = 0;
    if (std::strlen(dir) + std::strlen(name) + std::strlen(extension) + 1 > size_t(size)) return 0;
    std::strcpy(out, dir);
    std::strcat(out, name);
    std::strcat(out, extension);
    return 1;
}
