#pragma once
// The two command interfaces of the simulated UPS: what it answers to one
// command line. The line discipline (echo, editing, timing) is the UPS's own.
#include <string>
#include <vector>

#include "pc/sim/ups_state.h"

namespace pc::sim {

// The UPS's own configuration: "PW" and one of these opens parameter writes or the OFF command.
constexpr const char* parameter_access_code = "5173";
constexpr const char* off_access_code = "853";

struct ups_session {
    enum class access { none, parameters, output };
    access level = access::none;
    bool echo = false;       // type 1; type 0 always echoes
    int remote_monitor = 0;  // parameter 79
};

struct ups_options {
    bool d16_has_percent = true;  // false: the variant whose "D 16" answer has no "%"
};

// Type 0: answer lines (each begun with a blank, ended CR LF) and then the prompt,
// "=>" while an access code is open and ">" otherwise. `line` is upper case, without CR.
std::string type0_answer(const std::string& line, ups_state& s, ups_session& session, const ups_options& o);
std::string type0_prompt(const ups_session& session);

// Type 1: one answer line ended CR LF ("OK", "ERR", or the value asked for); nothing
// for an empty line.
std::string type1_answer(const std::string& line, ups_state& s, ups_session& session);

// Blank-separated words.
std::vector<std::string> words_of(const std::string& line);
// A decimal number of up to `max_digits` digits; false otherwise.
bool parse_number(const std::string& text, int max_digits, int& out);

}  // namespace pc::sim
