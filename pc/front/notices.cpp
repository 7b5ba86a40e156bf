/*
 * Formats a notice, cut at 1023 bytes, hands it to the hook when one is set or else to standard
 * error, and keeps it.
 */
#include "pc/front/notices.h"

#include <cstdarg>
#include <cstdio>

namespace pc {

void notice_board::say(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::string line = std::string("gwpc: ") + text;
    if (shown_elsewhere) shown_elsewhere(line);
    else std::fprintf(stderr, "%s\n", line.c_str());
    lines_.push_back(std::move(line));
}

}  // namespace pc
