// Small helpers on the text of command lines.
#include "pc/command/interpreter.h"

namespace pc::command {

std::string upper(std::string s) {
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    return s;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

std::vector<std::string> words_of(const std::string& arg) {
    std::vector<std::string> words;
    std::string word;
    // The blank added at the end closes the last word, so the loop needs no flush after it: "a  b"
    // gives "a" and "b". The second blank finds `word` empty and adds nothing; blank input gives
    // an empty list.
    for (char ch : arg + " ") {
        if (ch == ' ' || ch == '\t') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += ch;
        }
    }
    return words;
}

}  // namespace pc::command
