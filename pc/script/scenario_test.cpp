#include "pc/script/scenario.h"

#include <gtest/gtest.h>

#include "pc/machine/pit.h"

namespace pc::script {
namespace {

using words = std::vector<std::string>;

TEST(scenario_split, words_quotes_and_comments) {
    struct row {
        const char* line;
        words expected;
    };
    for (const row& r : {
             row{"", {}},
             row{"   \t ", {}},
             row{"# only a comment", {}},
             row{"key  esc\tenter\r", {"key", "esc", "enter"}},
             row{"type \"hello world\"", {"type", "hello world"}},
             row{"type \"\"", {"type", ""}},
             row{"type \"a # b\" # said", {"type", "a # b"}},
             row{"wait 5s#no space needed", {"wait", "5s"}},
             row{"type pre\"fix and\"post x", {"type", "prefix andpost", "x"}},
             // Escapes stay for unescape(); \" and \\ must not end the quote.
             row{R"(type "say \"hi\"")", {"type", R"(say \"hi\")"}},
             row{R"(type "dir\\" next)", {"type", R"(dir\\)", "next"}},
             row{R"(type a\"b)", {"type", R"(a\"b)"}},
             row{R"(type "\x41\r")", {"type", R"(\x41\r)"}},
         }) {
        words got{"stale"};
        std::string error;
        EXPECT_TRUE(split_line(r.line, got, error)) << r.line << ": " << error;
        EXPECT_EQ(got, r.expected) << r.line;
    }
}

TEST(scenario_split, an_open_quote_is_an_error) {
    for (const char* line : {"type \"abc", "type \"", R"(type "abc\")", "a \"b\" \"c # d"}) {
        words got;
        std::string error;
        EXPECT_FALSE(split_line(line, got, error)) << line;
        EXPECT_NE(error.find("quote"), std::string::npos) << error;
    }
}

TEST(scenario_parse, commands_carry_their_line_and_lower_case_verb) {
    std::vector<command> cmds;
    std::string error;
    ASSERT_TRUE(parse("# boot and type\r\nWAIT 2s\r\n\n  Type \"dir\" # list\nkey Enter", cmds, error)) << error;
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(cmds[0].line, 2);
    EXPECT_EQ(cmds[0].verb, "wait");
    EXPECT_EQ(cmds[0].args, words{"2s"});
    EXPECT_EQ(cmds[1].line, 4);
    EXPECT_EQ(cmds[1].verb, "type");
    EXPECT_EQ(cmds[1].args, words{"dir"});
    EXPECT_EQ(cmds[2].line, 5);
    EXPECT_EQ(cmds[2].verb, "key");
    EXPECT_EQ(cmds[2].args, words{"Enter"});  // arguments keep their case
}

TEST(scenario_parse, the_first_bad_line_is_reported_by_number) {
    std::vector<command> cmds;
    std::string error;
    EXPECT_FALSE(parse("wait 1s\n\ntype \"open\nkey \"also open", cmds, error));
    EXPECT_EQ(error.rfind("line 3: ", 0), 0u) << error;
    EXPECT_TRUE(cmds.empty());
}

TEST(scenario_duration, units_and_decimals) {
    struct row {
        const char* text;
        nanoseconds ns;
    };
    for (row r : {
             row{"500ms", 500 * ns_per_ms},  row{"10s", 10 * ns_per_s},        row{"10", 10 * ns_per_s},
             row{"5m", 300 * ns_per_s},      row{"2h", 7200 * ns_per_s},       row{"0.5s", ns_per_s / 2},
             row{"1.25", 1250 * ns_per_ms},  row{"1.5ms", 1500 * ns_per_us},   row{"0.001ms", 1000},
             row{"0s", 0},                   row{"10S", 10 * ns_per_s},        row{"1t", 54925401},
             // 36 ticks are 1.977314441... s; truncated, not rounded.
             row{"36t", 1977314441},         row{"0.5t", 27462700},
         }) {
        nanoseconds got = 12345;
        EXPECT_TRUE(parse_duration(r.text, got)) << r.text;
        EXPECT_EQ(got, r.ns) << r.text;
    }
}

TEST(scenario_duration, ticks_match_the_timer_exactly) {
    // A script waiting N ticks must land on the timer's own Nth tick, even after a day.
    for (uint64_t n : {1ull, 18ull, 65543ull, 1573040ull}) {
        nanoseconds got = 0;
        ASSERT_TRUE(parse_duration(std::to_string(n) + "t", got));
        EXPECT_EQ(got, pit_clocks_to_ns(n * 65536)) << n;
    }
}

TEST(scenario_duration, malformed_durations_are_refused) {
    for (const char* text : {"", "s", "ms", "-5s", "+5s", "5x", "5 s", " 5s", "5sec", ".5s", "5.s", "1.2.3s",
                             "5ms5", "99999999999999999999s", "9999999999h"}) {
        nanoseconds got = 777;
        EXPECT_FALSE(parse_duration(text, got)) << '"' << text << '"';
        EXPECT_EQ(got, 777u) << text;
    }
}

TEST(scenario_unescape, escapes_resolve) {
    struct row {
        const char* text;
        std::string expected;
    };
    for (const row& r : {
             row{"plain text", "plain text"},
             row{R"(a\r\nb\tc)", "a\r\nb\tc"},
             row{R"(\e[0m)", "\x1B[0m"},
             row{R"(back\\slash \"q\")", "back\\slash \"q\""},
             row{R"(\x41\x7a\xFF)", "Az\xFF"},
             row{R"(\x00!)", std::string("\0!", 2)},
             row{R"(\\x41)", "\\x41"},
         }) {
        std::string out = "stale", error;
        EXPECT_TRUE(unescape(r.text, out, error)) << r.text << ": " << error;
        EXPECT_EQ(out, r.expected) << r.text;
    }
}

TEST(scenario_unescape, bad_escapes_are_named) {
    struct row {
        const char* text;
        const char* named;  // what the error must mention
    };
    for (row r : {row{R"(abc\)", "backslash"}, row{R"(a\qb)", "\\q"}, row{R"(\0)", "\\0"},
                  row{R"(\x4)", "\\x4"}, row{R"(\x4g)", "\\x4g"}, row{R"(\x)", "\\x"}}) {
        std::string out = "kept", error;
        EXPECT_FALSE(unescape(r.text, out, error)) << r.text;
        EXPECT_NE(error.find(r.named), std::string::npos) << r.text << " -> " << error;
        EXPECT_EQ(out, "kept") << r.text;
    }
}

TEST(scenario_unescape, a_split_quoted_word_unescapes_to_what_was_meant) {
    words got;
    std::string error, text;
    ASSERT_TRUE(split_line(R"(type "echo \"C:\\\"\r")", got, error)) << error;
    ASSERT_EQ(got.size(), 2u);
    ASSERT_TRUE(unescape(got[1], text, error)) << error;
    EXPECT_EQ(text, "echo \"C:\\\"\r");
}

}  // namespace
}  // namespace pc::script
