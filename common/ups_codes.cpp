/*
 * Fills in the access codes from a text file of NAME=value lines. Defaults go in first and each
 * accepted line overwrites one code, so a later valid line for the same name wins.
 */
#include "common/ups_codes.h"

#include <cstring>

#include "pc/crt/stdio.h"

namespace {

// A value of exactly `digits` decimal digits, else nothing is taken.
void take_code(const char* value, char* code, int digits) {
    int n = 0;
    while (value[n] >= '0' && value[n] <= '9') ++n;
    const char* rest = value + n;
    while (*rest == ' ' || *rest == '\t') ++rest;
    // Trailing blanks and the newline are allowed, anything else rejects the value: "12a4" stops
    // after two digits and "12345" counts five, so neither replaces a four-digit code.
    if (n != digits || (*rest && *rest != '\n')) return;
    std::memcpy(code, value, size_t(digits));
    code[digits] = 0;
}

}  // namespace

int load_ups_access_codes(const char* program_dir, ups_access_codes& codes) {
    ups_access_codes_default(codes);
    char path[128];
    if (!program_path(path, sizeof path, program_dir, ups_codes_file_name)) return 0;
    crt::FILE* f = crt::fopen(path, "r");
    if (!f) return 0;
    char line[80];
    while (crt::fgets(line, sizeof line, f)) {
        char* value = std::strchr(line, '=');
        if (!value) continue;
        *value++ = 0;
        while (*value == ' ' || *value == '\t') ++value;
        // Blanks before the '=' are cut, so "OFF = 111" still matches "OFF".
        char* end = line + std::strlen(line);
        while (end > line && (end[-1] == ' ' || end[-1] == '\t')) *--end = 0;
        if (std::strcmp(line, "PARAMETER") == 0) take_code(value, codes.parameter_code, 4);
        else if (std::strcmp(line, "OFF") == 0) take_code(value, codes.off_code, 3);
    }
    crt::fclose(f);
    return 1;
}
