// Critical errors: a printer that is off and a write-protected drive, answered by
// DOS's own "Abort, Retry, Fail?" or by a program's INT 24h handler.
#include <gtest/gtest.h>
#include <sys/stat.h>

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
namespace call = testing::dos_call;

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

const char* const question = "Abort, Retry, Fail?";

TEST(dos_critical, printer_off_asks_and_the_answer_decides) {
    struct row {
        const char* stream;  // the standard printer stream, or PRN opened by name (buffered)
        const char* answers;
        bool goes_on;
        int questions;
        uint16_t exit_code;
    };
    const row rows[] = {
        {"stdprn", "f", true, 1, 0x0000},
        {"stdprn", "rf", true, 2, 0x0000},
        {"stdprn", "a", false, 1, 0x0200},
        {"fopen", "f", true, 1, 0x0000},
        {"fopen", "a", false, 1, 0x0200},
    };
    for (const row& r : rows) {
        std::string what = std::string(r.stream) + " " + r.answers;
        test_pc t([](pc_config& c) { c.lpt[0] = "off"; });
        bool went_on = false;
        int result = 0;
        uint16_t code = 0xFFFF;
        t.add_program("PRINT", [&](int, char** argv) {
            if (std::string(argv[1]) == "stdprn") {
                result = crt::fputs("page", crt_stdprn);
            } else {
                crt::FILE* f = crt::fopen("PRN", "w");
                crt::fputs("page", f);
                result = crt::fclose(f);
            }
            went_on = true;
            return 0;
        });
        t.add_program("PARENT", [&](int, char** argv) {
            call::exec("PRINT.EXE", std::string(" ") + argv[1]);
            code = call::child_exit_code();
            return 0;
        });
        std::string scenario = "wait-prompt\ntype \"parent " + std::string(r.stream) + "\\r\"\n";
        for (const char* a = r.answers; *a; ++a)
            scenario += "wait-screen \"" + std::string(question) + "\"\nwait 100ms\ntype \"" + *a + "\"\n";
        scenario += "wait-prompt 5s\n";
        ASSERT_EQ(t.run(scenario), 0) << what << ": " << t.failure();
        std::string screen = t.pc().screen_text();
        EXPECT_NE(screen.find("Not ready error writing device PRN"), std::string::npos) << what << "\n" << screen;
        EXPECT_EQ(count_of(screen, question), r.questions) << what << "\n" << screen;
        EXPECT_EQ(went_on, r.goes_on) << what;
        if (r.goes_on) {
            EXPECT_EQ(result, -1) << what << ": the write failed";
        }
        EXPECT_EQ(code, r.exit_code) << what;
    }
}

TEST(dos_critical, printer_out_of_paper_says_so) {
    test_pc t([](pc_config& c) { c.lpt[0] = "paper-out"; });
    t.add_program("PRINT", [](int, char**) { return crt::fputs("page", crt_stdprn) < 0 ? 1 : 0; });
    ASSERT_EQ(t.run("wait-prompt\ntype \"print\\r\"\nwait-screen \"Abort, Retry, Fail?\"\ntype \"f\"\n"
                    "wait-prompt 5s\n"),
              0)
        << t.failure();
    EXPECT_NE(t.pc().screen_text().find("Printer out of paper error writing device PRN"), std::string::npos)
        << t.pc().screen_text();
}

TEST(dos_critical, write_protected_drive_asks_dos_way) {
    struct row {
        const char* answer;
        bool goes_on;
    };
    for (row r : {row{"f", true}, row{"a", false}}) {
        test_pc t([](pc_config& c) { c.read_only = true; });
        bool opened = true, went_on = false;
        t.add_program("W", [&](int, char**) {
            crt::FILE* f = crt::fopen("NEW.TXT", "w");
            opened = f != nullptr;
            went_on = true;
            return 0;
        });
        std::string scenario = "wait-prompt\ntype \"w\\r\"\nwait-screen \"Write protect error writing drive C\"\n"
                               "expect-screen \"" + std::string(question) + "\"\ntype \"" + r.answer +
                               "\"\nwait-prompt 5s\n";
        ASSERT_EQ(t.run(scenario), 0) << r.answer << ": " << t.failure();
        EXPECT_EQ(went_on, r.goes_on) << r.answer;
        EXPECT_FALSE(opened && went_on) << r.answer;
        EXPECT_FALSE(t.exists("GRIDWARD/NEW.TXT"));
    }
}

// Whatever the program's handler answers, nothing on a write-protected drive
// changes, and each change is one critical error of a disk write.
TEST(dos_critical, write_protected_drive_refuses_every_change) {
    auto rename = [](const std::string& from, const std::string& to) { return call::rename(from, to); };
    struct op {
        const char* what;
        std::function<int()> call;
    };
    uint16_t h = 0;
    const std::vector<op> ops = {
        {"create", [&] { return call::create("NEW.TXT", h); }},
        // The open succeeds, as on DOS; the write meets the protection.
        {"write to a file opened for writing", [&] {
             uint16_t w = 0;
             if (int err = call::open("OLD.TXT", 1, w)) return err + 1000;
             int err = call::write(w, "new");
             call::close(w);
             return err;
         }},
        {"cut a file opened for reading and writing", [&] {
             uint16_t w = 0;
             if (int err = call::open("OLD.TXT", 2, w)) return err + 1000;
             int err = call::write(w, "");
             call::close(w);
             return err;
         }},
        {"delete", [&] { return call::error_of(call::with_name(0x41, 0, "OLD.TXT")); }},
        {"rename", [&] { return rename("OLD.TXT", "RENAMED.TXT"); }},
        {"mkdir", [&] { return call::error_of(call::with_name(0x39, 0, "NEWDIR")); }},
        {"rmdir", [&] { return call::error_of(call::with_name(0x3A, 0, "EMPTY")); }},
        {"set attributes", [&] { return call::error_of(call::with_name(0x43, 1, "OLD.TXT", dos::attr_read_only)); }},
    };
    for (uint8_t answer : {uint8_t(3), uint8_t(0)}) {  // fail, ignore
        test_pc t([](pc_config& c) { c.read_only = true; });
        testing::make_dirs(t.host(""), {"GRIDWARD", "GRIDWARD/EMPTY"});
        t.write_file("GRIDWARD/OLD.TXT", "old");
        struct seen {
            int calls = 0;
            uint8_t ah = 0;
            uint16_t di = 0xFFFF;
            uint8_t critical_flag = 0;  // DOS's critical-error flag while the handler runs
        };
        std::vector<seen> handler(ops.size());
        std::vector<int> errors;
        std::string read_back;
        t.add_program("T", [&](int, char**) {
            size_t current = 0;
            far_ptr busy = call::in_dos_address();
            crt::setvect(0x24, crt::interrupt_handler([&, answer, busy](regs& r) {
                seen& s = handler[current];
                ++s.calls;
                s.critical_flag = crt::peekb(busy.seg, uint16_t(busy.off - 1));
                s.ah = r.ah;
                s.di = r.di;
                r.al = answer;
            }));
            for (; current < ops.size(); ++current) errors.push_back(ops[current].call());
            if (call::open("OLD.TXT", 0, h) == 0) {
                call::read(h, 10, read_back);
                call::close(h);
            }
            return 0;
        });
        ASSERT_EQ(t.run(at_prompt({"t"})), 0) << t.failure();
        ASSERT_EQ(errors.size(), ops.size());
        for (size_t i = 0; i < ops.size(); ++i) {
            std::string what = std::string(ops[i].what) + (answer ? " (fail)" : " (ignore)");
            EXPECT_EQ(errors[i], dos::err_access_denied) << what;
            EXPECT_EQ(handler[i].calls, 1) << what;
            EXPECT_EQ(handler[i].ah & (dos::critical_device | dos::critical_writing), dos::critical_writing)
                << what << ": a disk, writing";
            EXPECT_EQ(handler[i].di, dos::critical_write_protect) << what << ": write protect";
            EXPECT_EQ(handler[i].critical_flag, 1) << what;
        }
        EXPECT_EQ(read_back, "old") << "reading still works";
        EXPECT_FALSE(t.exists("GRIDWARD/NEW.TXT"));
        EXPECT_FALSE(t.exists("GRIDWARD/RENAMED.TXT"));
        EXPECT_FALSE(t.exists("GRIDWARD/NEWDIR"));
        EXPECT_TRUE(t.exists("GRIDWARD/EMPTY"));
        EXPECT_EQ(t.read_file("GRIDWARD/OLD.TXT"), "old");
        struct stat st {};
        ::stat(t.host("GRIDWARD/OLD.TXT").c_str(), &st);
        EXPECT_TRUE(st.st_mode & S_IWUSR) << "attributes unchanged";
    }
}

// A program ended with its timer and port hooks standing (aborted at the
// critical-error prompt, or one that simply forgets them) does not take the PC
// with it: DOS puts back each vector that points into the memory it frees, with
// the interrupt's mask bit, as they were when the program started.
TEST(dos_critical, an_ended_program_leaves_no_hook_standing) {
    struct row {
        const char* what;
        bool read_only;
        const char* scenario;
    };
    const row rows[] = {
        {"abort at the prompt", true,
         "wait-prompt\ntype \"hooks\\r\"\nwait-screen \"Abort, Retry, Fail?\"\ntype \"a\"\nwait-prompt 5s\n"
         "wait 3s\ntype \"echo alive\\r\"\nwait-prompt\n"},
        {"ended without unhooking", false,
         "wait-prompt\ntype \"hooks\\r\"\nwait-prompt 5s\nwait 3s\ntype \"echo alive\\r\"\nwait-prompt\n"},
    };
    for (const row& r : rows) {
        bool read_only = r.read_only;
        test_pc t([read_only](pc_config& c) { c.read_only = read_only; });
        far_ptr timer_before{}, port_before{}, timer_hooked{};
        uint8_t mask_before = 0, mask_hooked = 0;
        int ticks = 0;
        t.add_program("HOOKS", [&](int, char**) {
            timer_before = crt::getvect(0x1C);
            port_before = crt::getvect(0x0C);
            mask_before = crt::inportb(0x21);
            crt::setvect(0x1C, crt::interrupt_handler([&ticks](regs&) { ++ticks; }));
            crt::setvect(0x0C, crt::interrupt_handler([](regs&) { crt::outportb(0x20, 0x20); }));
            crt::outportb(0x21, uint8_t(mask_before ^ 0x10));  // IRQ 4's bit changed
            timer_hooked = crt::getvect(0x1C);
            mask_hooked = crt::inportb(0x21);
            // Wait for a few ticks to reach the hook.
            for (uint32_t start = crt::peek(0x40, 0x6C); uint16_t(crt::peek(0x40, 0x6C) - start) < 3;)
                crt::relax();
            if (read_only) {
                crt::FILE* f = crt::fopen("OUT.TXT", "w");
                if (f) crt::fclose(f);
            }
            return 0;
        });
        ASSERT_EQ(t.run(r.scenario), 0) << r.what << ": " << t.failure() << t.pc().diagnostic();
        EXPECT_GE(ticks, 3) << r.what << ": the hook ran while the program did";
        EXPECT_NE(timer_hooked, timer_before) << r.what;
        EXPECT_EQ(t.pc().m.get_vector(0x1C), timer_before) << r.what;
        EXPECT_EQ(t.pc().m.get_vector(0x0C), port_before) << r.what;
        EXPECT_NE(mask_hooked, mask_before) << r.what;
        EXPECT_EQ(t.pc().m.in(0x21), mask_before) << r.what << ": IRQ 4's mask as before";
        EXPECT_NE(t.pc().screen_text().find("\nalive\n"), std::string::npos) << r.what;
    }
}

}  // namespace
}  // namespace pc
