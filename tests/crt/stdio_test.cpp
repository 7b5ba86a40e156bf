// The runtime's buffered streams over DOS handles: text and binary modes, append,
// positions, what is written at exit, and the standard streams.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pc/crt/stdio.h"
#include "tests/support/dos_calls.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

using testing::at_prompt;
using testing::test_pc;

// A PC whose C:\GRIDWARD holds `files` before boot; `body` runs as program T.
struct stdio_pc {
    test_pc t;
    explicit stdio_pc(std::initializer_list<std::pair<std::string, std::string>> files = {}) {
        testing::make_dirs(t.host(""), {"GRIDWARD"});
        for (auto& [name, contents] : files) t.write_file("GRIDWARD/" + name, contents);
    }
    ::testing::AssertionResult run(std::function<void()> body) {
        t.add_program("T", [body](int, char**) {
            body();
            return 0;
        });
        if (t.run(at_prompt({"t"})) != 0) return ::testing::AssertionFailure() << t.failure();
        return ::testing::AssertionSuccess();
    }
    std::string file(const std::string& name) const { return t.read_file("GRIDWARD/" + name); }
};

std::string read_all(crt::FILE* f) {
    std::string s;
    for (int c; (c = crt::fgetc(f)) != crt::EOF_;) s += char(c);
    return s;
}

TEST(crt_stdio, writes_translate_newlines_only_in_text_mode) {
    struct row {
        const char* mode;
        const char* expected;
    };
    for (row r : {row{"w", "a\r\nb\r\n\r\x1A"}, row{"wt", "a\r\nb\r\n\r\x1A"}, row{"wb", "a\nb\n\r\x1A"}}) {
        stdio_pc p;
        ASSERT_TRUE(p.run([&] {
            crt::FILE* f = crt::fopen("OUT.TXT", r.mode);
            crt::fputs("a\nb\n\r", f);
            crt::fputc(0x1A, f);
            crt::fclose(f);
        }));
        EXPECT_EQ(p.file("OUT.TXT"), r.expected) << r.mode;
    }
}

TEST(crt_stdio, text_reads_join_cr_lf_and_end_at_ctrl_z) {
    const std::string long_line = std::string(511, 'x') + "\r\ny";  // the CR ends the first buffer
    struct row {
        std::string contents, text, binary;
    };
    const std::vector<row> rows = {
        {"a\r\nb\r\n", "a\nb\n", "a\r\nb\r\n"},
        {"a\r\nb\x1Ajunk", "a\nb", "a\r\nb\x1Ajunk"},
        {"a\rb", "a\rb", "a\rb"},
        {"a\r\r\nb", "a\r\nb", "a\r\r\nb"},
        {"a\r", "a\r", "a\r"},
        {"\r\x1A\r\n", "\r", "\r\x1A\r\n"},
        {long_line, std::string(511, 'x') + "\ny", long_line},
    };
    for (const row& r : rows) {
        stdio_pc p({{"IN.TXT", r.contents}});
        std::string text, binary, by_fread;
        bool eof_after = false;
        size_t fread_count = 0;
        ASSERT_TRUE(p.run([&] {
            crt::FILE* f = crt::fopen("IN.TXT", "r");
            text = read_all(f);
            eof_after = crt::feof(f);
            crt::fclose(f);
            f = crt::fopen("IN.TXT", "rb");
            binary = read_all(f);
            crt::fclose(f);
            char buf[1024];
            f = crt::fopen("IN.TXT", "rt");
            fread_count = crt::fread(buf, 1, sizeof buf, f);
            by_fread.assign(buf, fread_count);
            crt::fclose(f);
        }));
        EXPECT_EQ(text, r.text) << ::testing::PrintToString(r.contents);
        EXPECT_EQ(by_fread, r.text) << ::testing::PrintToString(r.contents);
        EXPECT_EQ(binary, r.binary) << ::testing::PrintToString(r.contents);
        EXPECT_TRUE(eof_after);
    }
}

// ftell gives a place fseek can come back to, in text mode too, and both count
// the bytes in the file.
TEST(crt_stdio, ftell_and_fseek_agree_in_text_mode) {
    const std::string long_line(600, 'L');
    stdio_pc p({{"LINES.TXT", "one\r\ntwo\r\n" + long_line + "\r\nthree\r\n"}});
    std::vector<long> starts;
    std::vector<std::string> lines, again;
    std::string tail;
    long written = -1;
    ASSERT_TRUE(p.run([&] {
        crt::FILE* f = crt::fopen("LINES.TXT", "r");
        char buf[1000];
        for (;;) {
            long at = crt::ftell(f);
            if (!crt::fgets(buf, sizeof buf, f)) break;
            starts.push_back(at);
            lines.push_back(buf);
        }
        for (size_t i = starts.size(); i-- > 0;) {
            crt::fseek(f, starts[i], crt::SEEK_SET_);
            again.insert(again.begin(), crt::fgets(buf, sizeof buf, f) ? buf : "<none>");
        }
        crt::fseek(f, -7, crt::SEEK_END_);
        crt::fgetc(f);
        crt::fseek(f, 1, crt::SEEK_CUR_);
        tail = read_all(f);
        crt::fclose(f);
        f = crt::fopen("NEW.TXT", "w");
        crt::fputs("a\nb", f);
        written = crt::ftell(f);
        crt::fclose(f);
    }));
    EXPECT_EQ(starts, (std::vector<long>{0, 5, 10, 612}));
    EXPECT_EQ(lines, (std::vector<std::string>{"one\n", "two\n", long_line + "\n", "three\n"}));
    EXPECT_EQ(again, lines);
    EXPECT_EQ(tail, "ree\n");
    EXPECT_EQ(written, 4);
}

TEST(crt_stdio, append_writes_at_the_end_wherever_the_stream_stood) {
    struct row {
        const char* mode;
        std::function<void(crt::FILE*)> use;
        const char* expected;
    };
    const std::vector<row> rows = {
        {"a", [](crt::FILE* f) { crt::fputs("def", f); }, "abcdef"},
        {"a",
         [](crt::FILE* f) {
             crt::fseek(f, 0, crt::SEEK_SET_);
             crt::fputs("X", f);
         },
         "abcX"},
        {"a+",
         [](crt::FILE* f) {
             crt::rewind(f);
             if (crt::fgetc(f) == 'a') crt::fputs("Z", f);
         },
         "abcZ"},
        {"at", [](crt::FILE* f) { crt::fputs("x\n", f); }, "abcx\r\n"},
    };
    for (const row& r : rows) {
        stdio_pc p({{"LOG.TXT", "abc"}});
        bool created = false;
        long at_open = -1;
        ASSERT_TRUE(p.run([&] {
            crt::FILE* f = crt::fopen("LOG.TXT", r.mode);
            at_open = crt::ftell(f);
            r.use(f);
            crt::fclose(f);
            f = crt::fopen("FRESH.TXT", r.mode);
            created = f != nullptr;
            if (f) crt::fclose(f);
        }));
        EXPECT_EQ(at_open, 3) << r.mode;
        EXPECT_EQ(p.file("LOG.TXT"), r.expected) << r.mode;
        EXPECT_TRUE(created) << r.mode << ": append makes a file that is not there";
    }
}

// Append creates only a file that is not there: an open refused for any other
// reason (here a hook on INT 21h that denies it, as a host whose permissions
// changed would) must not fall back to create, which would empty the file.
TEST(crt_stdio, append_creates_only_when_the_file_is_not_found) {
    struct row {
        const char* what;
        uint16_t refusal;  // the DOS error the hook answers the open with
        bool opens;
        const char* left;
    };
    const row rows[] = {
        {"access denied", dos::err_access_denied, false, "three hours of events"},
        {"too many open files", dos::err_too_many_open, false, "three hours of events"},
        {"not found", dos::err_file_not_found, true, ""},
    };
    for (const row& r : rows) {
        for (const char* mode : {"a", "a+", "ab"}) {
            stdio_pc p({{"PWR_LOG.TXT", "three hours of events"}});
            bool opened = false;
            ASSERT_TRUE(p.run([&] {
                far_ptr dos = crt::getvect(0x21);
                uint16_t refusal = r.refusal;
                crt::setvect(0x21, crt::interrupt_handler([dos, refusal](regs& q) {
                    if (q.ah != 0x3D) return crt::chain_intr(dos, q);
                    q.ax = refusal;
                    q.set_carry(true);
                }));
                crt::FILE* f = crt::fopen("PWR_LOG.TXT", mode);
                opened = f != nullptr;
                if (f) crt::fclose(f);
                crt::setvect(0x21, dos);
            }));
            EXPECT_EQ(opened, r.opens) << r.what << " " << mode;
            EXPECT_EQ(p.file("PWR_LOG.TXT"), r.left) << r.what << " " << mode;
        }
    }
}

TEST(crt_stdio, update_mode_writes_where_reading_stopped) {
    stdio_pc p({{"U.TXT", "abcde"}});
    std::string rest;
    ASSERT_TRUE(p.run([&] {
        crt::FILE* f = crt::fopen("U.TXT", "r+b");
        crt::fgetc(f);
        crt::fgetc(f);
        crt::fseek(f, 0, crt::SEEK_CUR_);
        crt::fputs("XY", f);
        crt::fseek(f, 0, crt::SEEK_CUR_);
        rest = read_all(f);
        crt::fclose(f);
    }));
    EXPECT_EQ(p.file("U.TXT"), "abXYe");
    EXPECT_EQ(rest, "e");
}

TEST(crt_stdio, what_is_buffered_is_written_when_the_program_ends) {
    for (const char* how : {"return", "exit"}) {
        stdio_pc p;
        p.t.add_program("W", [](int, char** argv) {
            crt::FILE* f = crt::fopen("LEFT.TXT", "w");
            crt::fprintf(f, "%s\n", "not closed");
            crt::FILE* g = crt::fopen("OTHER.TXT", "wb");
            crt::fputs("also", g);
            if (std::string(argv[1]) == "exit") crt::exit(0);
            return 0;
        });
        ASSERT_EQ(p.t.run(at_prompt({std::string("w ") + how})), 0) << p.t.failure();
        EXPECT_EQ(p.file("LEFT.TXT"), "not closed\r\n") << how;
        EXPECT_EQ(p.file("OTHER.TXT"), "also") << how;
    }
}

TEST(crt_stdio, fopen_fails_when_handles_run_out) {
    stdio_pc p({{"F.TXT", "f"}});
    int opened = 0;
    bool after_close = false, missing = true, bad_mode = true;
    ASSERT_TRUE(p.run([&] {
        std::vector<crt::FILE*> files;
        while (crt::FILE* f = crt::fopen("F.TXT", "r")) files.push_back(f);
        opened = int(files.size());
        crt::fclose(files.back());
        crt::FILE* f = crt::fopen("F.TXT", "r");
        after_close = f != nullptr;
        for (crt::FILE* g : files) crt::fclose(g);
        crt::fclose(f);
        missing = crt::fopen("NONE.TXT", "r") != nullptr;
        bad_mode = crt::fopen("F.TXT", "x") != nullptr;
    }));
    EXPECT_EQ(opened, 15);
    EXPECT_TRUE(after_close);
    EXPECT_FALSE(missing);
    EXPECT_FALSE(bad_mode);
}

TEST(crt_stdio, files_are_removed_renamed_and_measured) {
    stdio_pc p({{"A.TXT", "12345"}});
    int removed_missing = 0, renamed = -1, removed = -1;
    long length = -1, kept_position = -1;
    ASSERT_TRUE(p.run([&] {
        crt::FILE* f = crt::fopen("A.TXT", "rb");
        crt::fgetc(f);
        crt::fseek(f, 2, crt::SEEK_SET_);
        length = crt::filelength(f->handle);
        kept_position = crt::ftell(f);
        crt::fclose(f);
        renamed = crt::rename("A.TXT", "B.TXT");
        removed_missing = crt::remove("A.TXT");
        removed = crt::remove("B.TXT");
    }));
    EXPECT_EQ(length, 5);
    EXPECT_EQ(kept_position, 2);
    EXPECT_EQ(renamed, 0);
    EXPECT_EQ(removed_missing, -1);
    EXPECT_EQ(removed, 0);
    EXPECT_FALSE(p.t.exists("GRIDWARD/B.TXT"));
}

TEST(crt_stdio, console_output_is_formatted) {
    stdio_pc p;
    ASSERT_TRUE(p.run([] {
        crt::printf("[%5d|%-4s|%04x|%c]\n", 42, "ab", 0xbe, 'Z');
        crt::puts("put");
        crt::putchar('!');
        crt::fprintf(crt_stdout, "\tTAB\n");
    }));
    std::string screen = p.t.pc().screen_text();
    EXPECT_NE(screen.find("[   42|ab  |00be|Z]\nput\n!       TAB\n"), std::string::npos) << screen;
}

// The standard streams belong to the run: reading stdin to its end in one run
// leaves the next run's stdin as new.
TEST(crt_stdio, standard_streams_start_afresh_each_run) {
    test_pc t;
    std::vector<std::string> got;
    t.add_program("READ", [&](int, char**) {
        std::string s;
        for (int c; (c = crt::fgetc(crt_stdin)) != crt::EOF_;)
            if (c != '\n') s += char(c);
        got.push_back(s);
        return 0;
    });
    ASSERT_EQ(t.run("wait-prompt\ntype \"read\\r\"\nwait 100ms\ntype \"ab\\x1A\\r\"\nwait-prompt\n"
                    "type \"read\\r\"\nwait 100ms\ntype \"cd\\x1A\\r\"\nwait-prompt\n"),
              0)
        << t.failure();
    EXPECT_EQ(got, (std::vector<std::string>{"ab", "cd"}));
    EXPECT_EQ(t.pc().screen_text().find("Bad command"), std::string::npos);
}

}  // namespace
}  // namespace pc
