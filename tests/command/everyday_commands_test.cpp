// The everyday built-ins: REN, MD, RD, DATE, TIME and PROMPT, with DOS's messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/command/command_cases.h"

namespace pc {
namespace {

using testing::command_case;
using testing::run_cases;
using testing::test_pc;

TEST(command_ren, renames_files_in_their_directory) {
    // Backslashes are escaped twice, once for C++ and once for the script's type command:
    // "\\\\d\\\\a.txt" reaches the prompt as \d\a.txt. Text looked for on the screen is escaped
    // once.
    run_cases({
        {"one file", {"ren \\\\d\\\\a.txt b.txt"}, {}, {"Duplicate"}, [](const test_pc& t) {
             EXPECT_FALSE(t.exists("D/A.TXT"));
             // The whole content is compared, including what follows the Ctrl-Z, since a rename
             // must not touch the data.
             EXPECT_EQ(t.read_file("D/B.TXT"), "alpha\r\nsecond line\r\n\x1Ahidden");
         }},
        {"by pattern", {"cd \\\\d", "rename *.txt *.old"}, {}, {"Duplicate"}, [](const test_pc& t) {
             EXPECT_TRUE(t.exists("D/A.OLD"));
             // RO.TXT is read-only; that does not keep it from being renamed, though it does keep
             // DEL from removing it.
             EXPECT_TRUE(t.exists("D/RO.OLD"));
             EXPECT_TRUE(t.exists("D/SUB")) << "a directory is no file REN renames";
         }},
        {"a missing file", {"ren \\\\d\\\\none.txt x.txt"}, {"Duplicate file name or file not found"}},
        {"onto a file that is there", {"ren \\\\d\\\\a.txt ro.txt"}, {"Duplicate file name or file not found"}, {},
         [](const test_pc& t) {
             // A refused rename changes neither side: the target keeps its content and the source
             // keeps its name.
             EXPECT_EQ(t.read_file("D/RO.TXT"), "ro");
             EXPECT_TRUE(t.exists("D/A.TXT"));
         }},
        {"to a device's name", {"ren \\\\d\\\\a.txt con"}, {"Duplicate file name or file not found"}, {},
         [](const test_pc& t) { EXPECT_TRUE(t.exists("D/A.TXT")); }},
        {"a new name with a path", {"ren \\\\d\\\\a.txt \\\\d\\\\sub\\\\a.txt"}, {"Invalid parameter"}, {},
         [](const test_pc& t) { EXPECT_TRUE(t.exists("D/A.TXT")); }},
        {"one name", {"ren a.txt"}, {"Required parameter missing"}},
        {"three names", {"ren a b c"}, {"Too many parameters - c"}},
    });
}

TEST(command_md_rd, make_and_remove_directories) {
    // A backslash ends the command's name, so "mkdir\d\new\deeper" and "rmdir\d\sub" work without
    // a blank. MD gives one message whether the name is taken by a directory or by a file, and RD
    // has one message for a file, a missing name and a directory that is not empty. Where two
    // messages are expected, the text between them includes the next prompt, so one message cannot
    // stand for both.
    run_cases({
        {"make and remove", {"md \\\\d\\\\new", "mkdir\\\\d\\\\new\\\\deeper", "rd \\\\d\\\\new\\\\deeper"}, {},
         {"Unable", "Invalid path"}, [](const test_pc& t) {
             EXPECT_TRUE(t.exists("D/NEW"));
             // RD takes away the last directory of the path and leaves its parent.
             EXPECT_FALSE(t.exists("D/NEW/DEEPER"));
         }},
        {"remove an empty one", {"rmdir\\\\d\\\\sub"}, {}, {"Invalid path"},
         [](const test_pc& t) { EXPECT_FALSE(t.exists("D/SUB")); }},
        {"make one that is there", {"md \\\\d\\\\sub", "md \\\\d\\\\a.txt"}, {"Unable to create directory\n\nC:\\GRIDWARD>md \\d\\a.txt\nUnable to create directory"}},
        {"make one in a missing directory", {"md \\\\nodir\\\\x"}, {"Unable to create directory"}},
        {"make one by a device's name", {"md \\\\d\\\\con", "md nul.dir"}, {"Unable to create directory"}, {},
         [](const test_pc& t) {
             // The message is looked for once although two lines are typed, so the drive itself is
             // checked for both names. NUL.DIR shows that a device's name counts with an extension
             // too.
             EXPECT_FALSE(t.exists("D/CON"));
             EXPECT_FALSE(t.exists("GRIDWARD/NUL.DIR"));
         }},
        {"remove one with files", {"rd \\\\d"}, {"Invalid path, not directory,\nor directory not empty"}, {},
         [](const test_pc& t) { EXPECT_TRUE(t.exists("D/A.TXT")); }},
        {"remove a file", {"rd \\\\d\\\\a.txt"}, {"Invalid path, not directory,\nor directory not empty"}, {},
         [](const test_pc& t) { EXPECT_TRUE(t.exists("D/A.TXT")); }},
        {"remove a missing one", {"rd \\\\nodir"}, {"Invalid path, not directory,\nor directory not empty"}},
        {"remove the current one", {"cd \\\\d\\\\sub", "rd \\\\d\\\\sub"}, {"Attempt to remove current directory - \\d\\sub"},
         {}, [](const test_pc& t) { EXPECT_TRUE(t.exists("D/SUB")); }},
        {"no name", {"md", "rd"}, {"Required parameter missing\n\nC:\\GRIDWARD>rd\nRequired parameter missing"}},
    });
}

// The test PC boots at Thursday 24 December 2026, 00:00:00.
TEST(command_date_time, show_and_set_the_pcs_clock) {
    // "date < nul" and "time < nul" show the clock and get no answer, so it stays as it is. TIME
    // shows twelve hours: 13:45:30.5 comes back as 1:45:30.5, and 12:05a as 12:05:00. In
    // "echo.|date 2-30-2000" the argument is refused and the blank line from the pipe answers the
    // second question, so the command ends with the clock unchanged. The copied file is listed
    // with 27 bytes and the date just set, so new files are stamped from this clock.
    run_cases({
        {"the date set as typed", {"date 3-7-92", "date < nul", "copy \\\\d\\\\a.txt \\\\d\\\\new.txt", "dir \\\\d\\\\new.txt"},
         {"Current date is Sat 03-07-1992\nEnter new date (mm-dd-yy):\n", "NEW      TXT            27 03-07-92"}},
        {"a four-digit year, other separators", {"date 12/31/2099", "date < nul"}, {"Current date is Thu 12-31-2099"}},
        {"the time set as typed", {"time 13:45:30.5", "time < nul"}, {"Current time is  1:45:30.5"}},
        {"a 12-hour time", {"time 12:05a", "time < nul", "time 1p", "time < nul"},
         {"Current time is 12:05:00.", "Current time is  1:00:00."}},
        // What is no date or time is refused, and asked for again; an empty answer
        // keeps the clock.
        {"no date", {"echo.|date 2-30-2000", "date < nul"},
         {"Invalid date\nEnter new date (mm-dd-yy):\n", "Current date is Thu 12-24-2026"}},
        {"no time", {"echo.|time 24:00", "echo.|time 9:60", "echo.|time 1:2:3:4:5", "echo.|time 13:00p"},
         {"Invalid time\nEnter new time:\n"}, {"Current time is  9:", "Current time is  1:"}},
        {"letters", {"echo.|date today", "echo.|time noon"}, {"Invalid date", "Invalid time"}},
        {"the year 80 is 1980, 79 is 2079", {"date 1-1-80", "date < nul", "date 1-1-79", "date < nul"},
         {"Current date is Tue 01-01-1980", "Current date is Sun 01-01-2079"}},
        // "echo.|date" shows the date without waiting for an answer. (The screen's
        // text ends its rows without their trailing blanks.)
        {"from a pipe", {"echo.|date", "echo.|time"}, {"Current date is Thu 12-24-2026\nEnter new date (mm-dd-yy):\n",
                                                        "Current time is 12:00:"}},
    });
}

// DATE and TIME without an argument ask at the console; what is typed sets the clock.
TEST(command_date_time, asks_at_the_console) {
    test_pc t;
    // 13-1-2001 fails because the month comes first. The clock is then set to one second before
    // midnight on January 13, and the two-second wait carries it into the 14th.
    ASSERT_EQ(t.run("wait-prompt\ntype \"date\\r\"\nwait-screen \"Enter new date (mm-dd-yy):\"\n"
                    "type \"13-1-2001\\r\"\nwait-screen \"Invalid date\"\ntype \"1-13-2001\\r\"\nwait-prompt\n"
                    "type \"time\\r\"\nwait-screen \"Enter new time:\"\ntype \"23:59:59\\r\"\nwait-prompt\n"
                    "wait 2s\ntype \"date < nul\\r\"\nwait-prompt\n"),
              0)
        << t.failure();
    std::string screen = t.pc().screen_text();
    // The wrong answer, its message and the second question have to follow one another directly,
    // with nothing printed in between.
    EXPECT_NE(screen.find("Current date is Thu 12-24-2026\nEnter new date (mm-dd-yy): 13-1-2001\nInvalid date\n"
                          "Enter new date (mm-dd-yy): 1-13-2001\n"),
              std::string::npos)
        << screen;
    // The day of the week and the date both move on, so midnight changes the date without a
    // program asking for it.
    EXPECT_NE(screen.find("Current date is Sun 01-14-2001"), std::string::npos) << "past midnight\n" << screen;
}

TEST(command_prompt, shows_what_its_codes_say) {
    // $b writes a bar and $h steps back over it, so "[$q$$$l$b$h]" ends up as "[=$<]". An unknown
    // code such as $x is dropped with its letter, and so is a $ at the very end: "a$xb$" shows
    // "ab". PROMPT alone gives C>, which is not the prompt the PC starts with, C:\GRIDWARD>. Here
    // $t counts midnight as 0:00, where TIME shows 12:00.
    run_cases({
        {"the default", {"cd \\\\d"}, {"\nC:\\D>"}},
        {"drive only", {"prompt $n$g"}, {"\nC>"}},
        {"PROMPT alone is DOS's own", {"prompt"}, {"\nC>"}, {"C:\\GRIDWARD>\n"}},
        {"every code", {"prompt [$q$$$l$b$h]$v$_$p$g"}, {"\n[=$<]GridWard PC DOS Version 5.00\nC:\\GRIDWARD>"}},
        {"date and time", {"prompt $d $t$g"}, {"\nThu 12-24-2026  0:00:"}},
        {"kept in the environment", {"prompt $p$g$g", "set"}, {"PROMPT=$p$g$g", "\nC:\\GRIDWARD>>"}},
        {"unknown codes show nothing", {"prompt a$xb$"}, {"\nab"}},
        {"written straight after the name", {"prompt=$n$g"}, {"\nC>"}},
    });
}

}  // namespace
}  // namespace pc
