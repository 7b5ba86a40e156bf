// Redirections and pipes: the shell's standard handles swapped for files and
// devices, for its own commands and for the programs it starts; pipes through
// temporary files on drive C:; MORE paging what comes through one.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pc/crt/crt.h"
#include "pc/crt/stdio.h"
#include "tests/command/command_cases.h"

namespace pc {
namespace {

using testing::command_case;
using testing::run_cases;
using testing::test_pc;

// HELLO writes a line to standard output, UPPER copies standard input to
// standard output in capitals, as C programs do through their runtime.
void add_filters(test_pc& t) {
    t.add_program("HELLO", [](int, char**) {
        crt::printf("hello from a program\n");
        return 0;
    });
    t.add_program("UPPER", [](int, char**) {
        int c;
        while ((c = crt::fgetc(crt_stdin)) >= 0) crt::fputc(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c, crt_stdout);
        return 0;
    });
}

// Nothing named like a pipe's file is left anywhere on the drive.
void no_pipe_files_left(const test_pc& t) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(t.host("")))
        EXPECT_EQ(e.path().filename().string().find("%PIPE"), std::string::npos) << e.path();
}

TEST(command_redirection, output_goes_to_files_and_devices) {
    run_cases(
        {
            {"dir to a file",
             {"cd \\\\d", "dir > files.txt", "echo after"},
             {"\nafter\n"},
             {"Volume in drive C"},
             [](const test_pc& t) {
                 std::string f = t.read_file("D/FILES.TXT");
                 EXPECT_NE(f.find(" Directory of C:\\D\r\n"), std::string::npos) << f;
                 EXPECT_NE(f.find("\r\nA        TXT"), std::string::npos) << f;
             }},
            {"echo, then appended",
             {"echo one>\\\\d\\\\log.txt", "echo two >> \\\\d\\\\log.txt", "echo three>>\\\\d\\\\new.txt"},
             {},
             {"\none\n", "\ntwo\n", "\nthree\n"},
             [](const test_pc& t) {
                 EXPECT_EQ(t.read_file("D/LOG.TXT"), "one\r\ntwo\r\n");
                 EXPECT_EQ(t.read_file("D/NEW.TXT"), "three\r\n");
             }},
            {"appended over the Ctrl-Z that ends a file",
             {"echo new >> \\\\d\\\\z.txt"},
             {},
             {},
             [](const test_pc& t) { EXPECT_EQ(t.read_file("D/Z.TXT"), "old\r\nnew\r\n"); }},
            {"type copies the file's bytes up to its Ctrl-Z",
             {"type \\\\d\\\\a.txt > \\\\d\\\\b.txt"},
             {},
             {"alpha"},
             [](const test_pc& t) { EXPECT_EQ(t.read_file("D/B.TXT"), "alpha\r\nsecond line\r\n"); }},
            {"only a redirection makes an empty file",
             {"> \\\\d\\\\empty.txt"},
             {},
             {},
             [](const test_pc& t) { EXPECT_EQ(t.read_file("D/EMPTY.TXT"), ""); }},
            {"a program's output", {"hello > \\\\d\\\\out.txt", "hello"}, {"\nhello from a program\n"}, {},
             [](const test_pc& t) { EXPECT_EQ(t.read_file("D/OUT.TXT"), "hello from a program\r\n"); }},
            {"a program's input", {"upper < \\\\d\\\\a.txt"}, {"\nALPHA\nSECOND LINE\n"}},
            {"both", {"upper < \\\\d\\\\a.txt > \\\\d\\\\up.txt"}, {}, {"ALPHA"},
             [](const test_pc& t) { EXPECT_EQ(t.read_file("D/UP.TXT"), "ALPHA\r\nSECOND LINE\r\n"); }},
            {"to NUL", {"dir \\\\d > nul", "hello >nul"}, {}, {"Directory of", "hello from"}},
            {"to CON", {"echo to the screen > con"}, {"\nto the screen\n"}},
        },
        [](test_pc& t) {
            add_filters(t);
            t.write_file("D/Z.TXT", "old\r\n\x1A");
        });
}

// What cannot be opened gets DOS's message, runs nothing, and leaves the shell's
// own standard handles as they were.
TEST(command_redirection, bad_targets_are_refused_and_the_shell_goes_on) {
    run_cases({
        {"a missing directory", {"dir > \\\\nodir\\\\x.txt", "echo still here"}, {"File creation error", "\nstill here\n"},
         {"Volume in drive"}},
        {"a directory", {"dir > \\\\d", "echo still here"}, {"File creation error", "\nstill here\n"}},
        {"a read-only file", {"echo x > \\\\d\\\\ro.txt", "echo x >> \\\\d\\\\ro.txt"}, {"File creation error"}, {},
         [](const test_pc& t) { EXPECT_EQ(t.read_file("D/RO.TXT"), "ro"); }},
        {"a missing input", {"type < \\\\d\\\\none.txt", "echo still here"}, {"File not found\n", "\nstill here\n"},
         {"Required parameter"}},
        {"no file name", {"dir >", "more <", "echo x >>"}, {"Syntax error\n\nC:\\GRIDWARD>more <\nSyntax error"}},
        {"no command beside a pipe", {"| more", "dir |", "dir || more"}, {"Syntax error"}, {"Directory of"}},
        {"a wildcard", {"dir > \\\\d\\\\*.txt"}, {"File creation error"}},
    });
}

TEST(command_redirection, pipes_go_through_a_temporary_file_that_goes_afterwards) {
    run_cases(
        {
            {"a built-in into a program", {"type \\\\d\\\\a.txt | upper"}, {"\nALPHA\nSECOND LINE\n"}, {}, no_pipe_files_left},
            {"a program into a program", {"hello | upper | upper"}, {"\nHELLO FROM A PROGRAM\n"}, {}, no_pipe_files_left},
            {"the pipe's file is in the root", {"cd \\\\d", "dir \\\\ | upper"}, {"%PIPE1   $$$"}, {}, no_pipe_files_left},
            {"or where TEMP says", {"set temp=c:\\\\d\\\\sub", "dir \\\\d\\\\sub | upper"}, {"%PIPE1   $$$"}, {},
             no_pipe_files_left},
            {"TEMP naming no directory", {"set temp=c:\\\\nodir", "dir \\\\ | upper"}, {"%PIPE1   $$$"}, {},
             no_pipe_files_left},
            {"a redirection inside wins", {"hello > \\\\d\\\\h.txt | upper"}, {}, {"HELLO"},
             [](const test_pc& t) { EXPECT_EQ(t.read_file("D/H.TXT"), "hello from a program\r\n"); }},
            // A built-in's messages are its standard output, as on DOS.
            {"a message through a pipe", {"type \\\\d\\\\none.txt | upper"}, {"\nFILE NOT FOUND - \\D\\NONE.TXT\n"}, {},
             no_pipe_files_left},
            {"a pipe into nothing", {"hello | nosuch", "echo still here"}, {"Bad command or file name", "\nstill here\n"},
             {"hello from"}, no_pipe_files_left},
        },
        add_filters);
    // A file that is there by the pipe's name is never touched: the pipe takes
    // the next name.
    run_cases({{"a file by the pipe's name", {"dir \\\\ | upper"}, {"%PIPE1   $$$", "%PIPE2   $$$"}, {},
                [](const test_pc& t) {
                    EXPECT_EQ(t.read_file("%PIPE1.$$$"), "mine");
                    EXPECT_FALSE(t.exists("%PIPE2.$$$"));
                }}},
              [](test_pc& t) {
                  add_filters(t);
                  t.write_file("%PIPE1.$$$", "mine");
              });
}

// Sixty lines "L01".."L60"; L05 is 170 characters wide, three rows on the screen.
std::string sixty_lines() {
    std::string text;
    for (int i = 1; i <= 60; ++i) {
        char label[16];
        std::snprintf(label, sizeof label, "L%02d", i);
        text += label + std::string(i == 5 ? 167 : 0, 'x') + "\r\n";
    }
    return text;
}

// MORE fills the screen less one line, counting a long line as the rows it
// takes, then waits at "-- More --" for a key; the last screen needs none.
TEST(command_more, pages_at_the_screens_height) {
    test_pc t;
    testing::prepare(t);
    t.write_file("D/LINES.TXT", sixty_lines());
    ASSERT_EQ(t.run("wait-prompt\ntype \"cd \\\\d\\r\"\nwait-prompt\ntype \"type lines.txt | more\\r\"\n"
                    "wait-screen \"-- More --\"\nexpect-screen \"L22\"\nexpect-no-screen \"L23\"\n"
                    "expect-screen \"L01\"\nwait 5s\nexpect-no-screen \"L23\"\n"
                    "type \" \"\nwait-screen \"L46\"\nexpect-no-screen \"L47\"\nexpect-no-screen \"L22\"\n"
                    "expect-screen \"-- More --\"\n"
                    "key Enter\nwait-prompt\n"),
              0)
        << t.failure();
    std::string screen = t.pc().screen_text();
    EXPECT_NE(screen.find("L59\nL60\n\nC:\\D>"), std::string::npos) << screen;
    no_pipe_files_left(t);
}

TEST(command_more, reads_standard_input_wherever_it_comes_from) {
    run_cases({
        {"a redirected file", {"more < \\\\d\\\\a.txt"}, {"\nalpha\nsecond line\n"}, {"hidden"}},
        {"nothing", {"more < nul", "echo after"}, {"\nafter\n"}},
        {"a line with no end", {"more < \\\\d\\\\open.txt"}, {"\nno end\nC:\\GRIDWARD>"}},
        {"a name is no input", {"more \\\\d\\\\a.txt"}, {"Too many parameters - \\d\\a.txt"}, {"alpha"}},
    },
              [](test_pc& t) { t.write_file("D/OPEN.TXT", "no end"); });
}

// Ctrl-C at "-- More --" ends the line; the pipe's file goes all the same.
TEST(command_more, ctrl_c_at_the_prompt_ends_it) {
    test_pc t;
    testing::prepare(t);
    t.write_file("D/LINES.TXT", sixty_lines());
    ASSERT_EQ(t.run("wait-prompt\ntype \"type \\\\d\\\\lines.txt | more\\r\"\nwait-screen \"-- More --\"\n"
                    "key Ctrl-C\nwait-prompt\ntype \"echo still here\\r\"\nwait-prompt\n"),
              0)
        << t.failure();
    std::string screen = t.pc().screen_text();
    EXPECT_NE(screen.find("-- More --^C\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\nstill here\n"), std::string::npos) << screen;
    no_pipe_files_left(t);
}

// A host file-size limit stands in for a full disk: DOS writes what fits.
struct file_size_limit {
    rlimit old{};
    explicit file_size_limit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit now = old;
        now.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &now);
    }
    ~file_size_limit() { ::setrlimit(RLIMIT_FSIZE, &old); }
};

// A full disk, a write-protected drive, a printer that is off: DOS's messages,
// and the prompt back with the shell's handles as they were.
TEST(command_redirection, a_full_disk_a_protected_drive_and_a_printer_that_is_off) {
    std::unique_ptr<file_size_limit> full;
    auto fill_disk = [&](test_pc& t) {
        t.add_program("FULL", [&](int, char**) {
            full = std::make_unique<file_size_limit>(100);
            return 0;
        });
        add_filters(t);
    };
    run_cases({{"a full disk", {"full", "dir \\\\d > \\\\d\\\\big.txt", "type \\\\d\\\\a.txt | upper", "echo still here"},
                {"Insufficient disk space\n\nC:\\GRIDWARD>type", "\nstill here\n"}, {}, [&](const test_pc& t) {
                    full.reset();
                    EXPECT_EQ(t.read_file("D/BIG.TXT").size(), 100u);
                    no_pipe_files_left(t);
                }}},
              fill_disk);
    full.reset();

    struct row {
        const char* what;
        const char* line;
        const char* answer;  // to "Abort, Retry, Fail?"
        const char* message;
    };
    const row rows[] = {
        {"a protected drive, failed", "dir > x.txt", "f", "File creation error"},
        {"a pipe on a protected drive", "dir | more", "f", "Intermediate file error during pipe"},
        {"a protected drive, aborted", "dir > x.txt", "a", ""},
        {"a printer that is off, failed", "echo to paper > prn", "f", ""},
        {"a printer that is off, aborted", "dir > prn", "a", ""},
    };
    for (const row& r : rows) {
        test_pc t([](pc_config& c) {
            c.read_only = true;
            c.lpt[0] = "off";
        });
        ASSERT_EQ(t.run(std::string("wait-prompt\ntype \"") + r.line + "\\r\"\nwait-screen \"Abort, Retry, Fail?\"\n" +
                        "type \"" + r.answer + "\"\nwait-prompt 5s\ntype \"echo still here\\r\"\nwait-prompt\n"),
                  0)
            << r.what << ": " << t.failure();
        std::string screen = t.pc().screen_text();
        EXPECT_NE(screen.find(r.message), std::string::npos) << r.what << "\n" << screen;
        EXPECT_NE(screen.find("\nstill here\n"), std::string::npos) << r.what << "\n" << screen;
    }
}

}  // namespace
}  // namespace pc
