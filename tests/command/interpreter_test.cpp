// The command interpreter: built-in commands, batch files, running programs, and
// how the primary shell starts and ends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "pc/crt/crt.h"
#include "pc/crt/stdio.h"
#include "tests/command/command_cases.h"
#include "tests/support/dos_calls.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

using testing::at_prompt;
using testing::command_case;
using testing::prepare;
using testing::run_cases;
using testing::test_pc;

TEST(command_builtins, dir_lists_what_matches) {
    // The count of 5 takes in directories: A.TXT, RO.TXT and SUB, and the entries . and .. that a
    // subdirectory has.
    run_cases({
        {"a directory",
         {"dir \\\\d"},
         {" Directory of C:\\D", "A        TXT            27", "SUB          <DIR>", "RO       TXT",
          "        5 file(s)"}},
        {"a pattern", {"dir \\\\d\\\\*.txt"}, {"A        TXT", "RO       TXT"}, {"SUB          <DIR>"}},
        {"nothing matches", {"dir \\\\d\\\\*.xyz"}, {"File not found"}},
        {"the current directory",
         {"cd \\\\d\\\\sub", "dir"},
         {" Directory of C:\\D\\SUB", ".            <DIR>"},
         {"A        TXT"}},
    });
}

TEST(command_builtins, dir_shows_the_machines_date_on_what_the_pc_wrote) {
    // The file's date must come from the PC's clock in both modes, also when that clock runs along
    // with the host's.
    for (time_mode mode : {time_mode::virtual_time, time_mode::real_time}) {
        tm when{};
        // tm_year counts from 1900, so this is 92.
        when.tm_year = 1992 - 1900;
        // Months count from 0, so 2 is March.
        when.tm_mon = 2;
        when.tm_mday = 7;
        when.tm_hour = 10;
        when.tm_min = 11;
        test_pc t([&](pc_config& c) {
            // timegm takes the fields as UTC, so the host's time zone does not shift the hour that
            // DIR is expected to show.
            c.boot_clock = timegm(&when);
            c.time = mode;
        });
        prepare(t);
        // B.TXT is looked at because the PC itself writes it; A.TXT is put on the drive by the
        // test. CLS clears the copy's output away first.
        ASSERT_EQ(t.run(at_prompt({"copy \\\\d\\\\a.txt \\\\d\\\\b.txt", "cls", "dir \\\\d\\\\b.txt"})), 0) << t.failure();
        std::string screen = t.pc().screen_text();
        EXPECT_NE(screen.find("03-07-92"), std::string::npos) << screen;
        // The minutes are matched by their first digit alone, because the clock has moved on from
        // 10:11 by the time the copy is made. 10:11 to 10:19 all pass.
        EXPECT_NE(screen.find("10:1"), std::string::npos) << screen;
    }
}

TEST(command_builtins, type_shows_a_file_up_to_ctrl_z) {
    // A.TXT holds "hidden" behind a Ctrl-Z, which ends the text for TYPE although the file goes
    // on. The message for a missing file gives its path in capitals and without the drive.
    run_cases({
        {"a file", {"type \\\\d\\\\a.txt"}, {"alpha\nsecond line\n"}, {"hidden"}},
        {"a missing file", {"type \\\\d\\\\none.txt"}, {"File not found - \\D\\NONE.TXT"}},
        {"no name", {"type"}, {"Required parameter missing"}},
    });
}

TEST(command_builtins, del_removes_files_by_pattern) {
    run_cases({
        {"one file", {"del \\\\d\\\\a.txt"}, {}, {"File not found"}, [](const test_pc& t) {
             EXPECT_FALSE(t.exists("D/A.TXT"));
             EXPECT_TRUE(t.exists("D/RO.TXT"));
         }},
        {"a pattern", {"cd \\\\d", "erase *.txt"}, {"Access denied"}, {}, [](const test_pc& t) {
             // The pattern takes in both A.TXT and RO.TXT: the one is removed although the other
             // is refused.
             EXPECT_FALSE(t.exists("D/A.TXT"));
             EXPECT_TRUE(t.exists("D/RO.TXT")) << "read-only";
             EXPECT_TRUE(t.exists("D/SUB"));
         }},
        {"nothing matches", {"del \\\\d\\\\*.xyz"}, {"File not found"}},
    });
}

TEST(command_builtins, cd_changes_and_refuses_directories) {
    // ".." and "\" may follow CD without a blank. In the last case the expected text runs from the
    // first message into the next prompt, which still says C:\GRIDWARD, so a refused CD leaves the
    // directory as it was. A file's name is refused like a missing directory.
    run_cases({
        {"into a directory", {"cd \\\\d\\\\sub"}, {"C:\\D\\SUB>"}},
        {"up", {"cd \\\\d\\\\sub", "cd.."}, {"C:\\D>"}},
        {"to the root", {"cd\\\\"}, {"\nC:\\>"}},
        {"where it is", {"cd"}, {"\nC:\\GRIDWARD\n"}},
        {"nowhere",
         {"cd \\\\nowhere", "chdir \\\\d\\\\a.txt"},
         {"Invalid directory\n\nC:\\GRIDWARD>chdir"},
         {"C:\\NOWHERE>"}},
    });
}

TEST(command_builtins, echo_ver_cls_and_unknown_commands) {
    // "echo." prints an empty row where "echo" alone tells its state, and "echo.x" drops the dot.
    // For ECHO the leading \n matters, because the typed line holds the same words.
    run_cases({
        {"echo", {"echo hello there", "echo"}, {"\nhello there\n", "ECHO is on"}},
        {"echo off", {"echo off", "echo"}, {"ECHO is off"}},
        {"echo dot", {"echo.", "echo.x"}, {"C:\\GRIDWARD>echo.\n\n", "\nx\n"}},
        {"ver", {"ver"}, {"Version 5.00"}},
        {"cls", {"echo marker", "cls"}, {}, {"marker"}},
        {"bad command", {"nosuch arg"}, {"Bad command or file name"}},
        {"another drive", {"a:"}, {"Invalid drive specification"}},
    });
}

TEST(command_builtins, path_and_set_shape_the_environment) {
    std::string seen;
    auto setup = [&](test_pc& t) {
        // Runs before each case, on its fresh PC, so nothing an earlier case saw is left over.
        seen.clear();
        // ENV reads its environment as a program gets it, straight from memory, so the test covers
        // what is handed over and not just what SET lists.
        t.add_program("ENV", [&](int, char**) {
            // The word at offset 2Ch of the PSP is the segment of the program's environment.
            uint16_t env = crt::peek(crt::psp(), 0x2C);
            seen.clear();
            // The block is a row of strings, each ended by a zero byte, with one more zero after
            // the last. The loop therefore stops when a string would begin with zero.
            for (uint16_t off = 0; crt::peekb(env, off); ++off) {
                uint8_t ch = crt::peekb(env, off);
                seen += char(ch);
                // The end of a string is seen one byte ahead: a ';' is put down and the zero
                // skipped, so the loop's own step lands on the next string. A=1, 0, B=2, 0, 0
                // becomes "A=1;B=2;".
                if (!crt::peekb(env, uint16_t(off + 1))) {
                    seen += ';';
                    ++off;
                }
            }
            return 0;
        });
    };
    // SET turns the name into capitals and keeps the value as typed. With the path cleared and the
    // root as current directory, ENV in \GRIDWARD is no longer found. In the last case each
    // variable takes 114 bytes: three for "V1=", 110 for the value and one for the zero. Five
    // would need 570, and the fifth is not stored. "V5=" in capitals can come from SET's list
    // alone, since the line was typed in small letters.
    run_cases(
        {
            {"path shown", {"path"}, {"PATH=C:\\GRIDWARD"}},
            {"path set", {"path c:\\\\d;c:\\\\gridward", "path"}, {"PATH=C:\\D;C:\\GRIDWARD"}},
            {"path cleared", {"path ;", "path", "cd \\\\", "env"}, {"No Path", "Bad command or file name"}},
            {"set", {"set Name=Some Value", "set"}, {"NAME=Some Value", "PATH=C:\\GRIDWARD"}, {}, [&](const test_pc&) {
                 EXPECT_EQ(seen, "") << "ENV was not run";
             }},
            {"set reaches a program", {"set gw=1", "env"}, {}, {}, [&](const test_pc&) {
                 // The semicolons on both sides make sure that GW=1 is a whole entry and not part
                 // of another one.
                 EXPECT_NE(seen.find(";GW=1;"), std::string::npos) << seen;
                 EXPECT_NE(seen.find("PATH=C:\\GRIDWARD;"), std::string::npos) << seen;
             }},
            {"set removes", {"set gw=1", "set gw=", "env"}, {}, {}, [&](const test_pc&) {
                 // An empty value takes the variable out altogether; no "GW=" with nothing behind
                 // it is left.
                 EXPECT_EQ(seen.find("GW="), std::string::npos) << seen;
             }},
            {"set syntax", {"set nothing", "set =x"}, {"Syntax error\n\nC:\\GRIDWARD>set =x\nSyntax error"}},
            {"written straight after the name", {"path=c:\\\\d", "path", "path;", "path"},
             {"PATH=C:\\D\n", "No Path"}},
            {"set too much",
             {"set v1=" + std::string(110, 'x'), "set v2=" + std::string(110, 'x'), "set v3=" + std::string(110, 'x'),
              "set v4=" + std::string(110, 'x'), "set v5=" + std::string(110, 'x'), "set"},
             {"Out of environment space", "V1=x"},
             {"V5="}},
        },
        setup);
}

TEST(command_copy, copies_files_and_refuses_to_copy_onto_itself) {
    // The file copied onto itself is named once as a.txt and once as \D\A.TXT, so it has to be
    // recognised by where it is and not by how it was typed. "copied\n" is looked for with its
    // line end because the refusal itself contains the word "copied".
    run_cases({
        {"to a file", {"copy \\\\d\\\\a.txt \\\\d\\\\b.txt"}, {"1 file(s) copied"}, {}, [](const test_pc& t) {
             // TYPE stops at the Ctrl-Z, but COPY from one file to another must not, or "hidden"
             // would be lost.
             EXPECT_EQ(t.read_file("D/B.TXT"), t.read_file("D/A.TXT")) << "copied whole, Ctrl-Z and all";
         }},
        {"into a directory", {"cd \\\\d", "copy a.txt sub"}, {"1 file(s) copied"}, {}, [](const test_pc& t) {
             // When the target is a directory, the copy keeps the source's name inside it.
             EXPECT_EQ(t.read_file("D/SUB/A.TXT"), t.read_file("D/A.TXT"));
         }},
        {"onto itself", {"cd \\\\d", "copy a.txt \\\\D\\\\A.TXT"}, {"File cannot be copied onto itself"}, {"copied\n"},
         [](const test_pc& t) { EXPECT_EQ(t.read_file("D/A.TXT"), "alpha\r\nsecond line\r\n\x1Ahidden"); }},
        {"a missing file", {"copy \\\\d\\\\none.txt \\\\d\\\\x.txt"}, {"File not found - \\D\\NONE.TXT"}, {},
         [](const test_pc& t) { EXPECT_FALSE(t.exists("D/X.TXT")); }},
        {"onto a read-only file", {"copy \\\\d\\\\a.txt \\\\d\\\\ro.txt"}, {"File creation error"}, {},
         [](const test_pc& t) { EXPECT_EQ(t.read_file("D/RO.TXT"), "ro"); }},
    });
}

// COPY CON reads the console up to Ctrl-Z, as a device is read.
TEST(command_copy, copy_from_the_console_ends_at_ctrl_z) {
    test_pc t;
    prepare(t);
    // The pause gives COPY time to start reading the console before the text is typed. Ctrl-Z
    // takes effect with the Enter after it.
    ASSERT_EQ(t.run("wait-prompt\ntype \"copy con \\\\d\\\\new.txt\\r\"\nwait 100ms\ntype \"hello\\r\"\n"
                    "type \"world\\x1A\\r\"\nwait-prompt 5s\n"),
              0)
        << t.failure();
    // Enter is stored as CR LF. The Ctrl-Z and the Enter that follows it are not part of the file.
    EXPECT_EQ(t.read_file("D/NEW.TXT"), "hello\r\nworld");
    EXPECT_NE(t.pc().screen_text().find("1 file(s) copied"), std::string::npos);
}

// A critical error the shell itself runs into ends the command, not the PC.
TEST(command_copy, an_abort_in_the_shell_returns_to_the_prompt) {
    // LPT1 is switched off, so writing to PRN raises the critical error.
    test_pc t([](pc_config& c) { c.lpt[0] = "off"; });
    prepare(t);
    // COPY is built in, so the program being aborted is the shell itself. The echo and the second
    // copy, typed afterwards, show that it still takes commands and can still open and write
    // files.
    ASSERT_EQ(t.run("wait-prompt\ntype \"copy \\\\d\\\\a.txt prn\\r\"\nwait-screen \"Abort, Retry, Fail?\"\n"
                    "type \"a\"\nwait-prompt 5s\ntype \"echo still here\\r\"\nwait-prompt\n"
                    "type \"copy \\\\d\\\\a.txt \\\\d\\\\b.txt\\r\"\nwait-prompt\n"),
              0)
        << t.failure();
    EXPECT_NE(t.pc().screen_text().find("\nstill here\n"), std::string::npos) << t.pc().screen_text();
    EXPECT_EQ(t.read_file("D/B.TXT"), t.read_file("D/A.TXT"));
}

TEST(command_batch, parameters_echo_off_and_programs) {
    // Collects the arguments over all the cases and is not cleared in between, so the case that
    // checks it has to stay ahead of any other that runs ARGS.
    std::vector<std::string> args;
    auto setup = [&](test_pc& t) {
        testing::make_dirs(t.host(""), {"GRIDWARD"});
        // With "quiet alpha beta", %1 is alpha and %2 is beta, so ARGS gets "beta" and "x". A
        // doubled %% stands for one percent sign.
        t.write_file("GRIDWARD/QUIET.BAT", "@ECHO OFF\r\nECHO first %1\r\nARGS %2 x\r\nECHO done 100%%\r\n");
        t.write_file("GRIDWARD/LOUD.BAT", "ECHO shown\r\nREM a remark\r\n");
        t.add_program("ARGS", [&](int argc, char** argv) {
            // Starts at 1 to leave out the program's own name.
            for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
            return 0;
        });
    };
    // In the quiet case neither a prompt nor the ARGS line may show, and the typed "echo" then
    // finds echo on again. In the loud case REM is echoed like any other line and does nothing
    // more.
    run_cases(
        {
            {"echo off",
             {"quiet alpha beta", "echo"},
             {"\nfirst alpha\ndone 100%\n", "ECHO is on"},
             {">ECHO first", "ARGS"},
             [&](const test_pc&) {
                 EXPECT_EQ(args, (std::vector<std::string>{"beta", "x"}));
             }},
            {"echo on", {"loud"}, {"C:\\GRIDWARD>ECHO shown\nshown\n", "C:\\GRIDWARD>REM a remark"}},
            {"by path", {"cd \\\\", "gridward\\\\quiet.bat one"}, {"first one"}},
        },
        setup);
}

// A batch file that names another without CALL hands over to it: the rest of
// the first is not run, so one that names itself loops until Ctrl-Break, which
// asks "Terminate batch job (Y/N)?".
TEST(command_batch, a_batch_file_hands_over_to_the_one_it_names) {
    test_pc t;
    testing::make_dirs(t.host(""), {"GRIDWARD"});
    // FIRST passes its own parameter on, so the x typed at the prompt has to turn up in SECOND's
    // output.
    t.write_file("GRIDWARD/FIRST.BAT", "@ECHO OFF\r\nECHO in first\r\nSECOND %1\r\nECHO back in first\r\n");
    t.write_file("GRIDWARD/SECOND.BAT", "ECHO in second %1\r\n");
    ASSERT_EQ(t.run(at_prompt({"first x", "echo"})), 0) << t.failure();
    std::string screen = t.pc().screen_text();
    // SECOND.BAT does not switch echo off itself. Its output follows directly on FIRST's with no
    // prompt between, so ECHO OFF carries over when one file hands over to another.
    EXPECT_NE(screen.find("\nin first\nin second x\n"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("back in first"), std::string::npos) << screen;
    EXPECT_NE(screen.find("ECHO is on"), std::string::npos) << "echo comes back on when the batch ends";
}

TEST(command_batch, ctrl_break_ends_a_batch_file_that_starts_itself) {
    struct row {
        const char* what;
        const char* loop;  // LOOP.BAT
    };
    // Three ways for a file to name itself, with echo on and off: by its bare name, by %0, which
    // is the name it was started with, and by its full path.
    const row rows[] = {
        {"by name, echoed", "ECHO round\r\nLOOP\r\n"},
        {"by %0, silent", "@%0\r\n"},
        {"by path, echo off", "@ECHO OFF\r\nC:\\GRIDWARD\\LOOP.BAT\r\n"},
    };
    for (const row& r : rows) {
        test_pc t;
        testing::make_dirs(t.host(""), {"GRIDWARD"});
        t.write_file("GRIDWARD/LOOP.BAT", r.loop);
        // Three seconds leave time for the file to start itself again many times over, so the
        // break has to work in the middle of the loop. The echo afterwards shows that the shell is
        // still usable.
        ASSERT_EQ(t.run("wait-prompt\ntype \"loop\\r\"\nwait 3s\nkey ctrl-break\n"
                        "wait-screen \"Terminate batch job (Y/N)?\" 5s\ntype \"y\"\nwait-prompt 5s\n"
                        "type \"echo still here\\r\"\nwait-prompt\n"),
                  0)
            << r.what << ": " << t.failure();
        std::string screen = t.pc().screen_text();
        // The answer is echoed behind the question and ends the row.
        EXPECT_NE(screen.find("Terminate batch job (Y/N)? y\n"), std::string::npos) << r.what << "\n" << screen;
        EXPECT_NE(screen.find("\nstill here\n"), std::string::npos) << r.what << "\n" << screen;
    }
}

// The same drive boots again when its AUTOEXEC.BAT starts itself: Ctrl-Break gets
// the prompt back.
TEST(command_batch, an_autoexec_that_starts_itself_can_be_broken) {
    test_pc t;
    // %0 is AUTOEXEC itself, so without a break the start of the PC would never get to the prompt.
    t.write_file("AUTOEXEC.BAT", "@ECHO OFF\r\nPATH C:\\GRIDWARD\r\n%0\r\n");
    // No wait-prompt stands first, as it does in the other scripts, because there is no prompt
    // until the loop is broken. The wait is a fixed 2s instead.
    ASSERT_EQ(t.run("wait 2s\nkey ctrl-break\nwait-screen \"Terminate batch job (Y/N)?\" 5s\ntype \"y\"\n"
                    "wait-prompt 5s\n"),
              0)
        << t.failure();
}

// N goes on with the next line, after a Ctrl-C that ended a program the batch ran.
TEST(command_batch, no_goes_on_with_the_next_line) {
    test_pc t;
    testing::make_dirs(t.host(""), {"GRIDWARD"});
    t.write_file("GRIDWARD/TWO.BAT", "@ECHO OFF\r\nECHO one\r\nWAITKEY\r\nECHO two\r\n");
    // Counts how often WAITKEY gets past its wait for a key. It stays 0 if Ctrl-C ends the program
    // inside the DOS call.
    int ended = 0;
    t.add_program("WAITKEY", [&](int, char**) {
        regs r;
        r.ah = 0x01;  // a key, with Ctrl-C checked
        crt::intdos(&r, &r);
        ++ended;
        return 0;
    });
    // "one" is on the screen before WAITKEY runs, so 100 ms pass before Ctrl-C is typed and the
    // program is there to receive it.
    ASSERT_EQ(t.run("wait-prompt\ntype \"two\\r\"\nwait-screen \"one\"\nwait 100ms\ntype \"\\x03\"\n"
                    "wait-screen \"Terminate batch job (Y/N)?\" 5s\ntype \"n\"\nwait-prompt 5s\n"),
              0)
        << t.failure();
    std::string screen = t.pc().screen_text();
    // "two" directly after the answer shows that N skips just the program that was ended and goes
    // on with the line after it.
    EXPECT_NE(screen.find("^C\nTerminate batch job (Y/N)? n\ntwo\n"), std::string::npos) << screen;
    EXPECT_EQ(ended, 0) << "Ctrl-C ended the program";
}

TEST(command_shell, programs_run_by_name_and_path) {
    std::vector<std::string> tails;
    auto setup = [&](test_pc& t) {
        // Each case compares the whole list, so tails from the case before must be gone.
        tails.clear();
        t.add_program("T", [&](int, char**) {
            // DOS leaves the command tail in the PSP: its length in the byte at 80h and its text
            // from 81h on. It is read from there, and not from argv, because argv no longer shows
            // the blanks.
            uint8_t n = crt::peekb(crt::psp(), 0x80);
            std::string tail;
            for (uint8_t i = 0; i < n; ++i) tail += char(crt::peekb(crt::psp(), uint16_t(0x81 + i)));
            tails.push_back(tail);
            return 0;
        });
    };
    // The lines typed, and the command tail each run of T was given.
    struct tail_case {
        const char* what;
        std::vector<std::string> lines, tails;
    };
    // The tail begins right after the program's name, blank included: "T.EXE a" gives " a", "t/x"
    // gives "/x", and a bare "t" gives an empty tail. The path and the extension are not part of
    // it.
    const tail_case tail_cases[] = {
        {"by name", {"t", "T.EXE a"}, {"", " a"}},
        {"by path", {"cd \\\\", "\\\\gridward\\\\t", "c:\\\\gridward\\\\t.exe b"}, {"", " b"}},
        {"a switch without a blank", {"t/x"}, {"/x"}},
    };
    std::vector<command_case> cases;
    // Turns the rows into command cases. The check holds tails by reference, since it is filled
    // while the case runs, and takes its row by copy.
    for (const tail_case& c : tail_cases)
        cases.push_back({c.what, c.lines, {}, {"Bad command"}, [&tails, c](const test_pc&) {
                             EXPECT_EQ(tails, c.tails) << c.what;
                         }});
    run_cases(cases, setup);
}

TEST(command_shell, exit_ends_the_pc) {
    test_pc t;
    // If EXIT did not end the PC, the script would go on to "quit 3" after the wait and run would
    // not return 0.
    EXPECT_EQ(t.run("wait-prompt\ntype \"exit\\r\"\nwait 10s\nquit 3\n"), 0) << t.failure();
}

// --run lines come after AUTOEXEC.BAT: its PATH already finds the program.
TEST(command_shell, run_lines_follow_autoexec) {
    // These lines do not pass through a script, so the backslash is escaped just once. "cd \"
    // leaves the directory that holds T, so that the program can be found by PATH alone.
    test_pc t([](pc_config& c) { c.run_lines = {"cd \\", "echo from the command line", "t"}; });
    int runs = 0;
    t.add_program("T", [&](int, char**) {
        ++runs;
        return 0;
    });
    ASSERT_EQ(t.run("wait-prompt\n"), 0) << t.failure();
    // Exactly one run: the line is neither lost nor given to the shell twice.
    EXPECT_EQ(runs, 1);
    std::string screen = t.pc().screen_text();
    // The leading \n picks out ECHO's output; in the typed line the same words follow "echo".
    EXPECT_NE(screen.find("\nfrom the command line\n"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Bad command"), std::string::npos) << screen;
}

}  // namespace
}  // namespace pc
