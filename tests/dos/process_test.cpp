// Program start, exit status, inherited handles, InDOS, and ending a program with
// Ctrl-C and Ctrl-Break.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/crt/stdio.h"
#include "pc/machine/machine.h"
#include "tests/support/dos_calls.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

using testing::at_prompt;
using testing::test_pc;
namespace call = testing::dos_call;

// What a program finds about itself when it starts.
struct start_info {
    std::vector<std::string> argv;
    std::string tail, env_path, own_path;
    uint16_t psp = 0, parent = 0, env_owner = 0;
    uint16_t int20 = 0;
    std::vector<uint8_t> dos_call;  // at 50h: INT 21h and RETF
};

start_info look_at_start(int argc, char** argv) {
    start_info s;
    for (int i = 0; i < argc; ++i) s.argv.push_back(argv[i]);
    s.psp = crt::psp();
    s.int20 = crt::peek(s.psp, 0);
    for (uint16_t at = 0x50; at < 0x53; ++at) s.dos_call.push_back(crt::peekb(s.psp, at));
    s.parent = crt::peek(s.psp, 0x16);
    uint8_t n = crt::peekb(s.psp, 0x80);
    for (uint8_t i = 0; i < n; ++i) s.tail += char(crt::peekb(s.psp, uint16_t(0x81 + i)));
    if (crt::peekb(s.psp, uint16_t(0x81 + n)) != '\r') s.tail += "<no CR>";
    uint16_t env = crt::peek(s.psp, 0x2C);
    s.env_owner = crt::peek(uint16_t(env - 1), 1);
    uint16_t off = 0;
    while (crt::peekb(env, off)) {
        std::string entry;
        while (uint8_t ch = crt::peekb(env, off++)) entry += char(ch);
        if (entry.starts_with("PATH=")) s.env_path = entry.substr(5);
    }
    ++off;
    if (crt::peek(env, off) == 1)
        for (off += 2; uint8_t ch = crt::peekb(env, off); ++off) s.own_path += char(ch);
    return s;
}

TEST(dos_process, a_program_sees_its_path_words_tail_and_environment) {
    struct row {
        const char* typed;
        std::vector<std::string> argv;
        const char* tail;
    };
    const std::string self = "C:\\GRIDWARD\\ARGS.EXE";
    const std::vector<row> rows = {
        {R"(args one \"two three\"  four)", {self, "one", "two three", "four"}, R"( one "two three"  four)"},
        {R"(c:\\gridward\\args.exe)", {self}, ""},
        {R"(\\GRIDWARD\\Args x)", {self, "x"}, " x"},
    };
    for (const row& r : rows) {
        test_pc t;
        start_info s;
        t.add_program("ARGS", [&](int argc, char** argv) {
            s = look_at_start(argc, argv);
            return 0;
        });
        ASSERT_EQ(t.run(at_prompt({r.typed})), 0) << t.failure();
        EXPECT_EQ(s.argv, r.argv) << r.typed;
        EXPECT_EQ(s.tail, r.tail) << r.typed;
        EXPECT_EQ(s.env_path, "C:\\GRIDWARD") << r.typed;
        EXPECT_EQ(s.own_path, self) << r.typed;
        EXPECT_EQ(s.env_owner, s.psp);
        EXPECT_EQ(s.int20, 0x20CD);
        EXPECT_EQ(s.dos_call, (std::vector<uint8_t>{0xCD, 0x21, 0xCB}));
        EXPECT_NE(s.parent, 0);
        EXPECT_NE(s.parent, s.psp);
    }
}

TEST(dos_process, the_parent_learns_how_its_child_ended) {
    struct row {
        const char* tail;
        uint16_t code;  // AH how, AL status
    };
    const row rows[] = {
        {"return", 0x0007},
        {"exit", 0x0003},
        {"4c", 0x0009},
        {"int20", 0x0000},
        {"keep", 0x0305},
    };
    test_pc t;
    t.add_program("CHILD", [](int, char** argv) {
        std::string how = argv[1];
        if (how == "exit") crt::exit(3);
        regs r;
        if (how == "4c") {
            r.ax = 0x4C09;
            crt::intdos(&r, &r);
        }
        if (how == "int20") crt::int86(0x20, &r, &r);
        if (how == "keep") crt::keep(5, 0x40);
        return 7;
    });
    std::vector<uint16_t> codes;
    std::vector<int> errors;
    int missing = 0, missing_dir = 0, not_a_program = 0;
    t.add_program("PARENT", [&](int, char**) {
        for (const row& r : rows) {
            errors.push_back(call::exec("C:\\GRIDWARD\\CHILD.EXE", std::string(" ") + r.tail));
            codes.push_back(call::child_exit_code());
        }
        missing = call::exec("NONE.EXE", "");
        missing_dir = call::exec("NODIR\\CHILD.EXE", "");
        not_a_program = call::exec("C:\\AUTOEXEC.BAT", "");
        return 0;
    });
    ASSERT_EQ(t.run(at_prompt({"parent"})), 0) << t.failure();
    ASSERT_EQ(codes.size(), std::size(rows));
    for (size_t i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(errors[i], 0) << rows[i].tail;
        EXPECT_EQ(codes[i], rows[i].code) << rows[i].tail;
    }
    EXPECT_EQ(missing, dos::err_file_not_found);
    EXPECT_EQ(missing_dir, dos::err_path_not_found);
    EXPECT_EQ(not_a_program, 11);  // invalid format
}

class counting_program : public dos::program {
public:
    explicit counting_program(std::vector<int>& seen) : seen_(seen) {}
    int main(int, char**) override {
        seen_.push_back(++count_);
        return 0;
    }

private:
    std::vector<int>& seen_;
    int count_ = 0;
};

TEST(dos_process, each_run_is_a_fresh_instance) {
    test_pc t;
    std::vector<int> seen;
    t.add_program("COUNT", std::function<std::unique_ptr<dos::program>()>(
                               [&] { return std::make_unique<counting_program>(seen); }));
    ASSERT_EQ(t.run(at_prompt({"count", "count"})), 0) << t.failure();
    EXPECT_EQ(seen, (std::vector<int>{1, 1}));
}

TEST(dos_process, a_child_inherits_open_handles_and_their_pointer) {
    test_pc t;
    t.add_program("CHILD", [](int, char** argv) {
        uint16_t h = uint16_t(std::stoi(argv[1]));
        return call::write(h, "child ");
    });
    int child_status = -1, after = -1;
    t.add_program("PARENT", [&](int, char**) {
        uint16_t h = 0;
        call::create("SHARED.TXT", h);
        call::write(h, "parent ");
        call::exec("CHILD.EXE", " " + std::to_string(h));
        child_status = call::child_exit_code();
        after = call::write(h, "back");
        call::close(h);
        return 0;
    });
    ASSERT_EQ(t.run(at_prompt({"parent"})), 0) << t.failure();
    EXPECT_EQ(child_status, 0);
    EXPECT_EQ(after, 0) << "the child's exit left the parent's handle open";
    EXPECT_EQ(t.read_file("GRIDWARD/SHARED.TXT"), "parent child back");
}

// A resident samples InDOS on every tick and every idle call: DOS is busy while
// the prompt waits for a line and free while a program computes.
TEST(dos_process, in_dos_is_set_while_the_prompt_waits_and_clear_in_a_program) {
    test_pc t;
    struct sample {
        nanoseconds at;
        uint8_t in_dos;
    };
    std::vector<sample> ticks, idles;
    nanoseconds resident_at = 0, busy_from = 0, busy_to = 0;
    uint8_t in_program = 0xFF;
    t.add_program("RES", [&](int, char**) -> int {
        far_ptr busy = call::in_dos_address();
        far_ptr old_1c = crt::getvect(0x1C), old_28 = crt::getvect(0x28);
        crt::setvect(0x1C, crt::interrupt_handler([&, busy, old_1c](regs& r) {
            ticks.push_back({crt::machine().now(), crt::peekb(busy.seg, busy.off)});
            crt::chain_intr(old_1c, r);
        }));
        crt::setvect(0x28, crt::interrupt_handler([&, busy, old_28](regs& r) {
            idles.push_back({crt::machine().now(), crt::peekb(busy.seg, busy.off)});
            crt::chain_intr(old_28, r);
        }));
        resident_at = crt::machine().now();
        crt::keep(0, 0x40);
    });
    t.add_program("BUSY", [&](int, char**) {
        far_ptr busy = call::in_dos_address();
        busy_from = crt::machine().now();
        in_program = crt::peekb(busy.seg, busy.off);
        crt::delay(1000);
        busy_to = crt::machine().now();
        return 0;
    });
    ASSERT_EQ(t.run("wait-prompt\ntype \"res\\r\"\nwait-prompt\nwait 2s\ntype \"busy\\r\"\nwait-prompt\n"), 0)
        << t.failure();
    const nanoseconds margin = 100 * ns_per_ms;
    int prompt_ticks = 0, program_ticks = 0;
    for (const sample& s : ticks) {
        if (s.at > resident_at + margin && s.at < busy_from - margin) {
            ++prompt_ticks;
            EXPECT_EQ(s.in_dos, 1) << "a tick at the prompt, " << s.at;
        } else if (s.at > busy_from && s.at < busy_to) {
            ++program_ticks;
            EXPECT_EQ(s.in_dos, 0) << "a tick in a program, " << s.at;
        }
    }
    EXPECT_GT(prompt_ticks, 20);
    EXPECT_GT(program_ticks, 10);
    EXPECT_EQ(in_program, 0);
    ASSERT_FALSE(idles.empty());
    for (const sample& s : idles) EXPECT_EQ(s.in_dos, 1) << "INT 28h at " << s.at;
}

// A program waiting for the console is ended by Ctrl-C through INT 23h, whichever
// of DOS's reads it waits in; only the raw read without checks hands it the key.
TEST(dos_process, ctrl_c_at_a_console_read_ends_the_program) {
    struct row {
        const char* how;
        bool ends;
    };
    const row rows[] = {{"handle", true}, {"01", true}, {"08", true}, {"0a", true}, {"07", false}};
    for (const row& r : rows) {
        test_pc t;
        bool after_read = false;
        uint16_t code = 0xFFFF;
        t.add_program("READER", [&](int, char** argv) {
            std::string how = argv[1];
            regs x;
            if (how == "handle") {
                crt::fgetc(crt_stdin);
            } else if (how == "0a") {
                far_ptr buf = call::area(call::data_at);
                crt::pokeb(buf.seg, buf.off, 20);
                x.ah = 0x0A;
                x.ds = buf.seg;
                x.dx = buf.off;
                crt::intdos(&x, &x);
            } else {
                x.ah = uint8_t(std::stoi(how, nullptr, 16));
                crt::intdos(&x, &x);
            }
            after_read = true;
            return 0;
        });
        t.add_program("PARENT", [&](int, char** argv) {
            call::exec("READER.EXE", std::string(" ") + argv[1]);
            code = call::child_exit_code();
            return 0;
        });
        std::string scenario = "wait-prompt\ntype \"parent " + std::string(r.how) +
                               "\\r\"\nwait 300ms\nkey Ctrl-C\nwait-prompt\n";
        ASSERT_EQ(t.run(scenario), 0) << r.how << ": " << t.failure();
        EXPECT_EQ(after_read, !r.ends) << r.how;
        EXPECT_EQ(code, r.ends ? 0x0100 : 0x0000) << r.how;
        EXPECT_EQ(t.pc().screen_text().find("^C") != std::string::npos, r.ends) << r.how;
    }
}

// Writing to the console looks for Ctrl-C too, with BREAK OFF: a long listing
// from a program or from TYPE stops.
TEST(dos_process, ctrl_c_stops_console_output) {
    test_pc t;
    testing::make_dirs(t.host(""), {"GRIDWARD"});
    std::string listing;
    for (int i = 0; i < 3000; ++i) listing += "line " + std::to_string(i) + "\r\n";
    t.write_file("GRIDWARD/LONG.TXT", listing);
    int lines = 0;
    t.add_program("LIST", [&](int, char**) {
        for (; lines < 1000; ++lines) {
            crt::printf("line %d\n", lines);
            crt::delay(5);
        }
        return 0;
    });
    ASSERT_EQ(t.run("wait-prompt\ntype \"list\\r\"\nwait 300ms\nkey Ctrl-C\nwait-prompt\n"
                    "type \"type long.txt\\r\"\nwait 20ms\nkey Ctrl-C\nwait-prompt\ntype \"echo after\\r\"\nwait-prompt\n"),
              0)
        << t.failure();
    EXPECT_GT(lines, 10);
    EXPECT_LT(lines, 1000);
    std::string screen = t.pc().screen_text();
    EXPECT_EQ(screen.find("line 2999"), std::string::npos) << screen;
    EXPECT_NE(screen.find("^C"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\nafter\n"), std::string::npos) << screen;
}

// A handler of the program's own that returns lets it go on; the vector is the
// parent's again when the program ends.
TEST(dos_process, a_program_may_take_ctrl_c_itself_until_it_ends) {
    test_pc t;
    int handled = 0;
    bool keeper_done = false, reader_done = false;
    t.add_program("KEEPER", [&](int, char**) {
        crt::setvect(0x23, crt::interrupt_handler([&](regs&) { ++handled; }));
        regs r;
        r.ah = 0x01;
        crt::intdos(&r, &r);
        keeper_done = true;
        return 0;
    });
    t.add_program("READER", [&](int, char**) {
        regs r;
        r.ah = 0x01;
        crt::intdos(&r, &r);
        reader_done = true;
        return 0;
    });
    ASSERT_EQ(t.run("wait-prompt\ntype \"keeper\\r\"\nwait 200ms\nkey Ctrl-C\nwait 200ms\ntype \"x\"\nwait-prompt\n"
                    "type \"reader\\r\"\nwait 200ms\nkey Ctrl-C\nwait-prompt\n"),
              0)
        << t.failure();
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(keeper_done);
    EXPECT_FALSE(reader_done);
}

// Ctrl-Break is noticed at console calls always, at any other DOS call only with
// BREAK ON.
TEST(dos_process, ctrl_break_ends_a_program_where_dos_checks_for_it) {
    struct row {
        bool break_on, console;
        bool ends;
    };
    const row rows[] = {{true, false, true}, {false, false, false}, {false, true, true}};
    for (const row& r : rows) {
        test_pc t;
        int rounds = 0;
        t.add_program("LOOP", [&](int, char**) {
            regs x;
            x.ax = 0x3301;
            x.dl = r.break_on;
            crt::intdos(&x, &x);
            for (; rounds < 100; ++rounds) {
                x.ah = r.console ? 0x0B : 0x2C;  // key check, or the time
                crt::intdos(&x, &x);
                crt::delay(20);
            }
            return 0;
        });
        ASSERT_EQ(t.run("wait-prompt\ntype \"loop\\r\"\nwait 500ms\nkey Ctrl-Break\nwait-prompt\n"), 0)
            << t.failure();
        EXPECT_EQ(rounds < 100, r.ends) << "break " << r.break_on << " console " << r.console << ": " << rounds;
        EXPECT_NE(t.pc().screen_text().find("^C"), std::string::npos);
    }
}

}  // namespace
}  // namespace pc
