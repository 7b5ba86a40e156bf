// The batch language: IF on exit statuses, files and strings; GOTO and labels;
// CALL, which comes back where handing over does not; SHIFT; PAUSE; variables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pc/crt/crt.h"
#include "tests/command/command_cases.h"

namespace pc {
namespace {

using testing::command_case;
using testing::run_cases;
using testing::test_pc;

// STATUS N ends with exit status N.
void add_status(test_pc& t) {
    // Without an argument the status is 0, and atoi also gives 0 for a word that is no number.
    t.add_program("STATUS", [](int argc, char** argv) { return argc > 1 ? std::atoi(argv[1]) : 0; });
}

// One batch file, RUN.BAT in C:\GRIDWARD, and the lines typed to start it.
struct batch_case {
    // Named in the failure messages, since one test runs several cases.
    const char* what;
    // Written to the file as it stands, so line ends are spelled out as CR LF. Cases that work at
    // the prompt leave it empty and never type "run".
    const char* contents;
    std::vector<std::string> lines;
    // Pieces of text looked for on the screen once the last line has run. A leading \n ties a
    // piece to the start of a row, which tells a command's output from the same words echoed after
    // the prompt.
    std::vector<std::string> shown = {}, not_shown = {};
};

void run_batch_cases(const std::vector<batch_case>& cases, const std::vector<std::pair<const char*, const char*>>& more_files = {}) {
    for (const batch_case& c : cases) {
        run_cases({{c.what, c.lines, c.shown, c.not_shown}}, [&](test_pc& t) {
            // The prompt starts in C:\GRIDWARD, so a plain "run" finds the file without a path.
            testing::make_dirs(t.host(""), {"GRIDWARD"});
            t.write_file("GRIDWARD/RUN.BAT", c.contents);
            for (const auto& [name, text] : more_files) t.write_file(name, text);
            add_status(t);
        });
    }
}

// With status 3, levels 3 and 0 hold and level 4 does not. "run yes" leaves %2 empty, so "" equals
// "" and "no two" comes out; "run no 2" compares "2" with "" and gives "two given". The last case
// has four bad lines: an empty %1 leaves nothing before ==, x is no number, EXIST lacks a name,
// and ERRORLEVEL 0 lacks a command. "after" shows that a syntax error does not end the batch file.
TEST(command_if, errorlevel_exist_and_strings) {
    run_batch_cases({
        {"errorlevel is at least",
         "@ECHO OFF\r\nSTATUS 3\r\nIF ERRORLEVEL 3 ECHO three or more\r\nIF ERRORLEVEL 4 ECHO four or more\r\n"
         "IF NOT ERRORLEVEL 4 ECHO below four\r\nIF errorlevel 0 ECHO zero or more\r\n",
         {"run"},
         {"\nthree or more\nbelow four\nzero or more\n"},
         {"four or more"}},
        {"exist",
         "@ECHO OFF\r\nIF EXIST \\D\\A.TXT ECHO a is there\r\nIF NOT EXIST \\D\\NONE.TXT ECHO none is not\r\n"
         "IF EXIST \\D\\*.TXT ECHO some text\r\nIF EXIST \\D\\SUB ECHO a directory\r\nIF EXIST \\D\\NONE.TXT ECHO wrong\r\n",
         {"run"},
         {"\na is there\nnone is not\nsome text\n"},
         {"a directory", "wrong"}},
        {"strings",
         "@ECHO OFF\r\nIF %1==yes ECHO said yes\r\nIF NOT \"%2\"==\"\" ECHO two given\r\nIF \"%2\"==\"\" ECHO no two\r\n"
         "IF %1 == yes ECHO blanks around\r\nIF %1==YES ECHO wrong case\r\n",
         {"run yes", "run no 2"},
         {"\nsaid yes\nno two\nblanks around\n", "\ntwo given\n"},
         {"wrong case"}},
        {"what is no condition",
         "@ECHO OFF\r\nIF %1==x ECHO x\r\nIF ERRORLEVEL x ECHO x\r\nIF EXIST\r\nIF ERRORLEVEL 0\r\nECHO after\r\n",
         {"run"},
         {"Syntax error\nSyntax error\nSyntax error\nSyntax error\nafter\n"}},
    });
}

// At the prompt too; a built-in leaves the exit status as the last program left it.
TEST(command_if, errorlevel_at_the_prompt) {
    // The ECHO between STATUS and the first IF is the point: had it set the status to 0, 7 would
    // no longer be reached and "seven" would be missing.
    run_cases({{"status", {"status 7", "echo x", "if errorlevel 7 echo seven", "if not errorlevel 8 echo not eight"},
                {"\nseven\n", "\nnot eight\n"}}},
              add_status);
}

// SHIFT moves %0 along with the rest: after three shifts of "run a b c", %0 is c, hence "finished
// c". Two shifts of eleven parameters put 2 in %0, 10 in %8 and 11 in %9. LONGLABEL2 finds
// :LongLabel1 because both begin with the eight characters LONGLABE. After a missing label the
// typed "echo" answers that ECHO is on, so the file's ECHO OFF ended with it.
TEST(command_goto, labels_and_shift) {
    run_batch_cases({
        {"a loop over the parameters",
         "@ECHO OFF\r\n:again\r\nIF \"%1\"==\"\" GOTO done\r\nECHO param %1\r\nSHIFT\r\nGOTO again\r\n:done\r\nECHO finished %0\r\n",
         {"run a b c"},
         {"\nparam a\nparam b\nparam c\nfinished c\n"}},
        {"shift brings in what was past %9",
         "@ECHO OFF\r\nSHIFT\r\nSHIFT\r\nECHO %0 %8 %9\r\n",
         {"run 1 2 3 4 5 6 7 8 9 10 11"},
         {"\n2 10 11\n"}},
        {"a label is its first eight characters, in any case",
         "@ECHO OFF\r\nGOTO longlabel2\r\nECHO skipped\r\n:LongLabel1\r\nECHO landed\r\n",
         {"run"},
         {"\nlanded\n"},
         {"skipped"}},
        {"a missing label ends the file",
         "@ECHO OFF\r\nECHO before\r\nGOTO nowhere\r\nECHO after\r\n",
         {"run", "echo"},
         {"\nbefore\nLabel not found\n", "ECHO is on"},
         {"after"}},
        {"labels are not shown with ECHO on",
         "ECHO one\r\n:middle\r\nECHO two\r\n",
         {"run"},
         {"C:\\GRIDWARD>ECHO one\none\nC:\\GRIDWARD>ECHO two\ntwo\n"},
         {":middle"}},
        {"GOTO at the prompt does nothing", "", {"goto x", "echo still here"}, {"\nstill here\n"}, {"Label not found"}},
    });
}

// A GOTO loop with nothing on the screen still lets Ctrl-Break in, also when
// the machine keeps to the host's clock.
TEST(command_goto, a_loop_of_gotos_can_be_broken) {
    for (time_mode mode : {time_mode::virtual_time, time_mode::real_time}) {
        test_pc t([&](pc_config& c) { c.time = mode; });
        testing::make_dirs(t.host(""), {"GRIDWARD"});
        t.write_file("GRIDWARD/LOOP.BAT", "@ECHO OFF\r\n:top\r\nGOTO top\r\n");
        // The 300 ms let the loop get going before the key comes. The prompt returns after the
        // "y", and the 5s limits turn a loop that cannot be broken into a failure instead of a
        // hang.
        ASSERT_EQ(t.run("wait-prompt\ntype \"loop\\r\"\nwait 300ms\nkey Ctrl-Break\n"
                        "wait-screen \"Terminate batch job (Y/N)?\" 5s\ntype \"y\"\nwait-prompt 5s\n"),
                  0)
            << int(mode) << ": " << t.failure();
    }
}

TEST(command_call, comes_back_where_handing_over_does_not) {
    // SECOND leaves status 4 for its caller to test, LOUD switches echo on under a quiet caller,
    // and SELF nests one CALL in another without end.
    const std::vector<std::pair<const char*, const char*>> others = {
        {"GRIDWARD/SECOND.BAT", "@ECHO OFF\r\nECHO in second %1\r\nSTATUS 4\r\n"},
        {"GRIDWARD/LOUD.BAT", "ECHO ON\r\nECHO loud\r\n"},
        {"GRIDWARD/SELF.BAT", "@CALL SELF\r\n"},
    };
    // If LOUD's ECHO ON outlived the CALL, the caller's next line would be shown after a prompt,
    // which is what ">ECHO quiet again" looks for. SELF has to stop with a message and leave a
    // working prompt, so a line is typed after it.
    run_batch_cases(
        {
            {"call and back",
             "@ECHO OFF\r\nECHO in first\r\nCALL SECOND x\r\nIF ERRORLEVEL 4 ECHO second said 4\r\nECHO back in first\r\n",
             {"run"},
             {"\nin first\nin second x\nsecond said 4\nback in first\n"}},
            {"without CALL the first ends", "@ECHO OFF\r\nSECOND y\r\nECHO back in first\r\n", {"run"},
             {"\nin second y\n"}, {"back in first"}},
            {"a program by CALL", "@ECHO OFF\r\nCALL STATUS 2\r\nIF ERRORLEVEL 2 ECHO two\r\n", {"run"}, {"\ntwo\n"}},
            {"ECHO comes back as the caller had it", "@ECHO OFF\r\nCALL LOUD\r\nECHO quiet again\r\n", {"run"},
             {"\nloud\nquiet again\n"}, {">ECHO quiet again"}},
            {"CALL at the prompt", "", {"call second z", "echo"}, {"\nin second z\n", "ECHO is on"}},
            {"a batch file that calls itself runs out of memory", "", {"self", "echo still here"},
             {"Insufficient memory", "\nstill here\n"}},
        },
        others);
}

// A name that is not set becomes nothing at all: "%NOSUCH%path" is shown as "path". GREETING is
// set at the prompt in small letters and still found by its name in capitals.
TEST(command_batch_variables, percent_names_take_the_environments_values) {
    run_batch_cases({{"variables", "@ECHO OFF\r\nECHO %GREETING% world, %NOSUCH%path is %PATH%\r\n",
                      {"set greeting=hello", "run"}, {"\nhello world, path is C:\\GRIDWARD\n"}}});
}

TEST(command_pause, waits_for_a_key) {
    test_pc t;
    testing::make_dirs(t.host(""), {"GRIDWARD"});
    t.write_file("GRIDWARD/RUN.BAT", "@ECHO OFF\r\nECHO before\r\nPAUSE\r\nECHO after\r\nPAUSE\r\nECHO never\r\n");
    // Ten seconds without a key show that PAUSE does not run out by itself. "after" appears before
    // the second PAUSE is reached, so 100 ms pass before Ctrl-C is pressed. With NUL as its input,
    // PAUSE returns to the prompt without a key.
    ASSERT_EQ(t.run("wait-prompt\ntype \"run\\r\"\nwait-screen \"Press any key to continue . . .\"\nwait 10s\n"
                    "expect-no-screen \"after\"\nkey Space\nwait-screen \"after\"\nwait 100ms\nkey Ctrl-C\n"
                    "wait-screen \"Terminate batch job (Y/N)?\"\ntype \"y\"\nwait-prompt\n"
                    "type \"pause < nul\\r\"\nwait-prompt\n"),
              0)
        << t.failure();
    std::string screen = t.pc().screen_text();
    // Space is not echoed and just ends the row, while Ctrl-C leaves ^C behind the message.
    EXPECT_NE(screen.find("\nbefore\nPress any key to continue . . .\nafter\nPress any key to continue . . .^C\n"),
              std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("never"), std::string::npos) << screen;
    EXPECT_NE(screen.find(">pause < nul\nPress any key to continue . . .\n"), std::string::npos) << screen;
}

}  // namespace
}  // namespace pc
