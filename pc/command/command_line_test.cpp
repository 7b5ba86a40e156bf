// How a command line is taken apart: the name, the word looked up, the argument
// a built-in gets and the tail a program gets.
#include <gtest/gtest.h>

#include <string>

#include "pc/command/interpreter.h"

namespace pc::command {
namespace {

struct line_case {
    const char* raw;
    const char* name;
    const char* word;
    const char* arg;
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
        {"gwlog.exe\t a  b ", "gwlog.exe", "GWLOG.EXE", "a  b", " a  b"},
        {"\\gridward\\gwlog /u x", "\\gridward\\gwlog", "\\GRIDWARD\\GWLOG", "/u x", " /u x"},
        // A switch written straight after the name.
        {"gwlog/u", "gwlog", "GWLOG", "/u", "/u"},
        {"c:\\gridward\\gwlog/u 3", "c:\\gridward\\gwlog", "C:\\GRIDWARD\\GWLOG", "/u 3", "/u 3"},
        {"ver/?", "ver", "VER", "/?", "/?"},
        {"a:", "a:", "A:", "", ""},
    };
    for (const line_case& c : cases) {
        std::optional<command_line> got = parse_line(c.raw);
        ASSERT_TRUE(got) << c.raw;
        EXPECT_EQ(got->name, c.name) << c.raw;
        EXPECT_EQ(got->word, c.word) << c.raw;
        EXPECT_EQ(got->arg, c.arg) << c.raw;
        EXPECT_EQ(got->tail, c.tail) << c.raw;
    }
}

TEST(command_line, an_empty_line_is_nothing) {
    for (const char* raw : {"", "  \t", "@", " @  "}) EXPECT_FALSE(parse_line(raw)) << '"' << raw << '"';
}

}  // namespace
}  // namespace pc::command
