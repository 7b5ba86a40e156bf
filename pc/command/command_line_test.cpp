// How a command line is taken apart: the name, the word looked up, the argument
// a built-in gets and the tail a program gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/command/interpreter.h"

namespace pc::command {
namespace {

// Runs tables of sample text through the interpreter's text functions and compares the results
// with the expected columns. The path follows a line's life: it is split into name and argument,
// cut at pipes and redirections, then rename templates, batch parameters, labels and % expansion
// are tried. Rows share no state, so a new one can go anywhere in its table. Failures print the
// row's input, since the loops would otherwise not say which row broke.
struct line_case {
    const char* raw;
    const char* name;
    // Differs from the name only in case: the name stays as typed, so "c:\tools\tool/u 3" looks up
    // "C:\TOOLS\TOOL".
    const char* word;
    const char* arg;
    // Starts with a blank unless the argument starts with "/": "echo.x" gives " .x" but "echo/x"
    // gives "/x". Blanks inside the argument survive, those at its end do not.
    const char* tail;
};

TEST(command_line, takes_a_line_apart) {
    const line_case cases[] = {
        {"dir", "dir", "DIR", "", ""},
        {"  @ echo off ", "echo", "ECHO", "off", " off"},
        {"copy  a.txt\t b.txt", "copy", "COPY", "a.txt\t b.txt", " a.txt\t b.txt"},
        // CD, CHDIR, DIR and ECHO take an argument written straight after them.
        {"echo.x", "echo", "ECHO", ".x", " .x"},
        {"echo/x", "echo", "ECHO", "/x", "/x"},
        {"cd\\", "cd", "CD", "\\", " \\"},
        {"cd..", "cd", "CD", "..", " .."},
        {"chdir\\d", "chdir", "CHDIR", "\\d", " \\d"},
        {"dir\\d", "dir", "DIR", "\\d", " \\d"},
        // Any other name with a path or an extension is a program's.
        {"type\\d\\a.txt", "type\\d\\a.txt", "TYPE\\D\\A.TXT", "", ""},
        {"tool.exe\t a  b ", "tool.exe", "TOOL.EXE", "a  b", " a  b"},
        {"\\tools\\tool /u x", "\\tools\\tool", "\\TOOLS\\TOOL", "/u x", " /u x"},
        // A switch written straight after the name.
        {"tool/u", "tool", "TOOL", "/u", "/u"},
        {"c:\\tools\\tool/u 3", "c:\\tools\\tool", "C:\\TOOLS\\TOOL", "/u 3", "/u 3"},
        {"ver/?", "ver", "VER", "/?", "/?"},
        {"a:", "a:", "A:", "", ""},
        // A built-in's name ends at "=" or ";" too.
        {"path=c:\\dos", "path", "PATH", "=c:\\dos", " =c:\\dos"},
        {"PATH;", "PATH", "PATH", ";", " ;"},
        {"prompt=$p$g", "prompt", "PROMPT", "=$p$g", " =$p$g"},
    };
    for (const line_case& c : cases) {
        std::optional<command_line> got = parse_line(c.raw);
        // Must come before the comparisons: it leaves the test on an empty optional, which the
        // lines below would otherwise dereference.
        ASSERT_TRUE(got) << c.raw;
        EXPECT_EQ(got->name, c.name) << c.raw;
        EXPECT_EQ(got->word, c.word) << c.raw;
        EXPECT_EQ(got->arg, c.arg) << c.raw;
        EXPECT_EQ(got->tail, c.tail) << c.raw;
    }
}

TEST(command_line, an_empty_line_is_nothing) {
    // The quotes put round the input make a row of blanks visible in a failure message.
    for (const char* raw : {"", "  \t", "@", " @  "}) EXPECT_FALSE(parse_line(raw)) << '"' << raw << '"';
}

// Pipes cut a line, and each part's redirections come out of its command: the
// file name runs to the next blank, redirection or pipe.
TEST(command_line, cuts_pipes_and_takes_out_redirections) {
    struct stage {
        const char* command;
        const char* input;
        const char* output;
        bool append;
    };
    struct pipeline_case {
        const char* raw;
        bool well_formed;
        // Blanks next to a cut stay in the command. In "dir > a > b" the blank before the first
        // ">" and the one after "a" both remain, giving "dir  ", and the later output file
        // replaces the earlier one.
        std::vector<stage> stages;
    };
    const pipeline_case cases[] = {
        {"dir", true, {{"dir", "", "", false}}},
        {"dir > files.txt", true, {{"dir ", "", "files.txt", false}}},
        {"echo a>>log.txt", true, {{"echo a", "", "log.txt", true}}},
        {"sort<in.txt>out.txt", true, {{"sort", "in.txt", "out.txt", false}}},
        {"type a.txt | more", true, {{"type a.txt ", "", "", false}, {" more", "", "", false}}},
        {"type a|find x|more>prn", true, {{"type a", "", "", false}, {"find x", "", "", false}, {"more", "", "prn", false}}},
        {"> empty.txt", true, {{"", "", "empty.txt", false}}},
        {"dir > a > b", true, {{"dir  ", "", "b", false}}},
        {"", true, {{"", "", "", false}}},
        // A REM line is a remark whatever it holds.
        {"rem a | b > c", true, {{"rem a | b > c", "", "", false}}},
        {"dir >", false, {}},
        {"dir > | more", false, {}},
        {"more <", false, {}},
        {"| more", false, {}},
        {"dir |", false, {}},
        {"dir || more", false, {}},
    };
    for (const pipeline_case& c : cases) {
        std::vector<pipeline_stage> got;
        ASSERT_EQ(split_pipeline(c.raw, got), c.well_formed) << c.raw;
        // What the vector holds after a refused line is left open, so only the return value counts
        // for those rows.
        if (!c.well_formed) continue;
        // The loop below indexes both lists by i, so a difference in length has to end the test
        // here.
        ASSERT_EQ(got.size(), c.stages.size()) << c.raw;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].command, c.stages[i].command) << c.raw << " stage " << i;
            EXPECT_EQ(got[i].input, c.stages[i].input) << c.raw << " stage " << i;
            EXPECT_EQ(got[i].output, c.stages[i].output) << c.raw << " stage " << i;
            EXPECT_EQ(got[i].append, c.stages[i].append) << c.raw << " stage " << i;
        }
    }
}

TEST(command_line, ren_fills_in_a_template_as_dos_does) {
    struct ren_case {
        const char* name;
        const char* pattern;
        const char* made;
    };
    const ren_case cases[] = {
        {"A.TXT", "B.TXT", "B.TXT"},      {"REPORT.TXT", "*.BAK", "REPORT.BAK"},
        {"REPORT.TXT", "?????2.*", "REPOR2.TXT"}, {"AB.TXT", "???X.*", "ABX.TXT"},
        {"README", "*.OLD", "README.OLD"}, {"A.TXT", "*.", "A"},
        {"DATA.1", "NEW*.?X", "NEWA.1X"},   {"LONGNAME.C", "*", "LONGNAME"},
    };
    for (const ren_case& c : cases) EXPECT_EQ(rename_by_template(c.name, c.pattern), c.made) << c.name << " " << c.pattern;
}

// (%NAME% takes the environment's value: see the interpreter's batch tests.)
TEST(command_line, batch_parameters_labels_and_expansion) {
    // A run of separators counts as one, so the two blanks before f and the one before a make no
    // empty parameters.
    EXPECT_EQ(batch_parameters("X.BAT", " a,b;c=d\te  f"), (std::vector<std::string>{"X.BAT", "a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ(batch_parameters("X.BAT", ""), (std::vector<std::string>{"X.BAT"}));

    struct label_case {
        const char* line;
        // The name stops at a blank and at eight characters. A bare ":" and a line that is no
        // label both give an empty string.
        const char* label;
    };
    const label_case labels[] = {
        {":end", "END"}, {"  :Loop here", "LOOP"}, {":LONGLABEL1", "LONGLABE"}, {":", ""}, {"echo :x", ""}, {"", ""},
    };
    for (const label_case& l : labels) EXPECT_EQ(label_of(l.line), l.label) << l.line;

    const std::vector<std::string> params{"RUN.BAT", "one", "two", "three"};
    struct expand_case {
        const char* raw;
        // Moves %0 as well: with a shift of 2, %0 is params[2], "two", and %1 is "three".
        size_t shift;
        // A parameter past the end becomes nothing, so %9 leaves just the blank before it. A %
        // that starts no parameter stays as it is.
        const char* expanded;
    };
    const expand_case expansions[] = {
        {"echo %0 %1 %2 %9", 0, "echo RUN.BAT one two "},
        {"echo %0 %1", 2, "echo two three"},
        {"echo 100%%", 0, "echo 100%"},
        {"echo 50% off", 0, "echo 50% off"},
        {"echo %", 0, "echo %"},
    };
    for (const expand_case& e : expansions)
        EXPECT_EQ(expand_batch_line(e.raw, params, e.shift), e.expanded) << e.raw << " shift " << e.shift;
}

}  // namespace
}  // namespace pc::command
