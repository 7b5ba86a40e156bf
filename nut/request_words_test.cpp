/*
 * Runs tables of request lines and of values through the splitter and the quoter. Each value is
 * quoted, compared and split again, to show that the splitter undoes the quoting.
 */
#include "nut/request_words.h"

#include <gtest/gtest.h>

namespace nut {
namespace {

TEST(nut_words, requests_split_at_blanks_with_quotes_and_escapes) {
    struct row {
        const char* line;
        bool ok;
        std::vector<std::string> words;
    };
    // The C++ escapes come off first: back\\\\slash in the source is a line with two backslashes,
    // which split to one.
    const row rows[] = {
        {"GET VAR gridward ups.status", true, {"GET", "VAR", "gridward", "ups.status"}},
        {"  LIST \t UPS  ", true, {"LIST", "UPS"}},
        {"", true, {}},
        {"PASSWORD \"two words\"", true, {"PASSWORD", "two words"}},
        {"PASSWORD \"say \\\"hi\\\"\"", true, {"PASSWORD", "say \"hi\""}},
        {"PASSWORD back\\\\slash", true, {"PASSWORD", "back\\slash"}},
        {"PASSWORD a\\ b", true, {"PASSWORD", "a b"}},
        {"USERNAME \"\"", true, {"USERNAME", ""}},
        {"SET VAR gridward x \"\"", true, {"SET", "VAR", "gridward", "x", ""}},
        {"ab\"cd ef\"gh", true, {"abcd efgh"}},
        {"PASSWORD \"open", false, {}},
        {"PASSWORD ends\\", false, {}},
    };
    for (const row& r : rows) {
        // Starts with a word in it, so a splitter that did not empty the vector would be caught.
        std::vector<std::string> words{"left over"};
        EXPECT_EQ(split_request(r.line, words), r.ok) << r.line;
        // Words are compared only on success: the line with the open quote has already left
        // PASSWORD in the vector when it is refused.
        if (r.ok) {
            EXPECT_EQ(words, r.words) << r.line;
        }
    }
}

TEST(nut_words, values_are_quoted_with_their_quotes_and_backslashes_escaped) {
    struct row {
        const char* text;
        const char* quoted;
    };
    for (row r : {row{"OL", "\"OL\""}, row{"", "\"\""}, row{"Low Battery, High Temperature", "\"Low Battery, High Temperature\""},
                  row{"a\"b", "\"a\\\"b\""}, row{"c:\\dos", "\"c:\\\\dos\""}}) {
        EXPECT_EQ(quoted(r.text), r.quoted) << r.text;
        // What is quoted splits back into the same word.
        std::vector<std::string> words;
        ASSERT_TRUE(split_request(quoted(r.text), words));
        // One word is expected for the empty value too, since "" counts as a word.
        EXPECT_EQ(words, std::vector<std::string>{r.text});
    }
}

}  // namespace
}  // namespace nut
