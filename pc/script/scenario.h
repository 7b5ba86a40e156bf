#pragma once
// The scenario language: one command a line, '#' starts a comment.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/machine/event_queue.h"

namespace pc::script {

struct command {
    int line = 0;                    // 1-based line in the script
    std::string verb;                // "type", "key", "wait", ...
    std::vector<std::string> args;   // quotes removed; escapes kept as written
};

// Splits a line into words; a word in double quotes may hold spaces and \" .
// '#' outside quotes starts a comment. False (with a reason) on an open quote.
bool split_line(std::string_view line, std::vector<std::string>& words, std::string& error);

// Parses a whole script. Blank and comment lines give no command. False with
// "line N: reason" on the first line that cannot be split.
bool parse(std::string_view text, std::vector<command>& out, std::string& error);

// "500ms", "10s", "5m", "2h", "36t" (timer ticks of 65536/1193182 s). A bare
// number is seconds. False when malformed.
bool parse_duration(std::string_view text, nanoseconds& out);

// Resolves \r \n \t \e \\ \" \xHH in a text argument. False on a bad escape.
bool unescape(std::string_view text, std::string& out, std::string& error);

}  // namespace pc::script
