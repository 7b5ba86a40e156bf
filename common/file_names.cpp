#include "common/file_names.h"

#include <cstring>

namespace {
char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
}  // namespace

void program_directory(const char* start_path, char* out, int size) {
    out[0] = 0;
    const char* last = std::strrchr(start_path, '\\');
    if (!last) return;
    int n = int(last - start_path) + 1;
    if (n >= size) return;
    for (int i = 0; i < n; ++i) {
        out[i] = upper(start_path[i]);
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

int dos_device_name(const char* name) {
    static const char* const devices[] = {"CON",  "AUX",  "PRN",  "NUL",  "COM1", "COM2",  "COM3",
                                          "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
    const char* base = name;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
    // The name up to its extension; trailing blanks are DOS's padding, not part of it.
    size_t n = std::strcspn(base, ".");
    while (n > 0 && base[n - 1] == ' ') --n;
    for (const char* device : devices) {
        if (std::strlen(device) != n) continue;
        size_t i = 0;
        while (i < n && upper(base[i]) == device[i]) ++i;
        if (i == n) return 1;
    }
    return 0;
}
