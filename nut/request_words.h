#pragma once
// The words of a NUT request line, and the quoting of the values in its answers.
// Words are separated by blanks (spaces, tabs); a word that holds blanks is put in
// double quotes; a backslash takes the character after it as it is, so a backslash
// before a quote or before another backslash stands for that character, inside
// quotes or out.
#include <string>
#include <vector>

namespace nut {

// False when the line ends inside quotes or with a lone backslash.
bool split_request(const std::string& line, std::vector<std::string>& words);
// `text` in double quotes, with each " and \ in it escaped by a backslash.
std::string quoted(const std::string& text);

}  // namespace nut
