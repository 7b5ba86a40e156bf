/*
 * Splits a request line into words in one pass over its characters, and quotes answer values so
 * that the same splitter gives them back.
 */
#include "nut/request_words.h"

namespace nut {

bool split_request(const std::string& line, std::vector<std::string>& words) {
    words.clear();
    std::string word;
    // in_word is kept apart from the text in word, so that "" gives an empty word while a run of
    // blanks gives none.
    bool in_word = false, in_quotes = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\\') {
            // Steps onto the escaped character, so a quote or a blank there skips the tests below.
            if (++i == line.size()) return false;
            word += line[i];
            in_word = true;
        } else if (c == '"') {
            in_quotes = !in_quotes;
            in_word = true;  // "" is a word, empty
        } else if (!in_quotes && (c == ' ' || c == '\t')) {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_quotes) return false;
    if (in_word) words.push_back(word);
    return true;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace nut
