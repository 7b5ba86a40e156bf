// What boot puts on drive C:, and what it leaves alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "pc/dos/program.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

TEST(boot_drive, a_fresh_drive_gets_the_shell_the_programs_and_autoexec) {
    testing::test_pc t;
    ASSERT_EQ(t.run("wait-prompt\nexpect-screen \"C:\\\\GRIDWARD>\"\n"), 0) << t.failure();
    for (const char* f : {"COMMAND.COM", "GRIDWARD/GRIDWARD.EXE", "GRIDWARD/GWLOG.EXE", "GRIDWARD/GWMACRO.EXE"}) {
        std::string name;
        EXPECT_TRUE(dos::parse_stub(t.read_file(f), name)) << f;
    }
    EXPECT_EQ(t.read_file("AUTOEXEC.BAT"), "@ECHO OFF\r\nPATH C:\\GRIDWARD\r\nCD \\GRIDWARD\r\n");
}

// The PC takes its program directory from whoever registers the programs; with
// none named they go into the root.
TEST(boot_drive, programs_that_name_no_directory_go_into_the_root) {
    testing::test_pc t;
    t.pc().setup.directory.clear();
    t.pc().setup.files.clear();
    t.add_program("TOOL", [](int, char**) { return 0; });
    ASSERT_EQ(t.run("wait-prompt\nexpect-screen \"C:\\\\>\"\n"), 0) << t.failure();
    std::string name;
    EXPECT_TRUE(dos::parse_stub(t.read_file("TOOL.EXE"), name));
    EXPECT_EQ(name, "TOOL");
    EXPECT_EQ(t.read_file("AUTOEXEC.BAT"), "@ECHO OFF\r\nPATH C:\\\r\nCD \\\r\n");
}

TEST(boot_drive, files_that_exist_are_never_overwritten) {
    testing::test_pc t;
    ::mkdir(t.host("gridward").c_str(), 0755);  // lower case on the host: DOS finds it all the same
    t.write_file("gridward/gwlog.exe", "mine");
    t.write_file("autoexec.bat", "ECHO hello from my own autoexec\r\n");
    ASSERT_EQ(t.run("wait-screen \"hello from my own autoexec\" 5s\nwait-prompt\nexpect-screen \"C:\\\\>\"\n"), 0)
        << t.failure();
    EXPECT_EQ(t.read_file("gridward/gwlog.exe"), "mine");
    EXPECT_FALSE(t.exists("GRIDWARD"));
    EXPECT_TRUE(t.exists("gridward/GWMACRO.EXE"));
}

// A program-directory file that is a FIFO (or a socket) on the host can be
// neither kept nor written: the boot says so, and the PC does not start. (A
// directory by the file's name stays: the program then finds its file missing.)
TEST(boot_drive, a_file_in_place_that_is_not_a_plain_file_is_named) {
    testing::test_pc t;
    ::mkdir(t.host("GRIDWARD").c_str(), 0755);
    ::mkfifo(t.host("GRIDWARD/GRIDWARD.SCR").c_str(), 0644);
    EXPECT_NE(t.run("wait-prompt\n"), 0);
    EXPECT_EQ(t.failure(), "C:\\GRIDWARD\\GRIDWARD.SCR is not a plain file");
}

TEST(boot_programs, the_programs_start_by_name_or_by_full_path) {
    testing::test_pc t;
    ASSERT_EQ(t.run("wait-prompt\ntype \"gwmacro\\r\"\nwait-prompt\nexpect-screen \"ZOLVAN GridWard is not resident.\"\n"
                    "type \"C:\\\\GRIDWARD\\\\GWLOG.EXE\\r\"\nwait-prompt\nexpect-screen \"Run GridWard first.\"\n"),
              0)
        << t.failure();
}

TEST(boot_shell, exit_at_the_primary_prompt_ends_the_pc_with_status_0) {
    testing::test_pc t;
    EXPECT_EQ(t.run("wait-prompt\ntype \"exit\\r\"\nwait 1h\nquit 5\n"), 0) << t.failure();
}

}  // namespace
}  // namespace pc
