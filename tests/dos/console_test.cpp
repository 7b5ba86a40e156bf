// Console input: DOS's line editing and its buffer limit, and extended keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/crt/stdio.h"
#include "tests/support/dos_calls.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

using testing::test_pc;
namespace call = testing::dos_call;

TEST(dos_console, buffered_line_input_edits_and_keeps_to_its_size) {
    struct row {
        const char* what;
        int size;          // the buffer's first byte: room including the CR
        const char* keys;  // scenario lines after the program has started
        const char* line;
        int bells;
    };
    const row rows[] = {
        {"backspace", 20, "type \"abx\"\nkey Backspace\ntype \"c\\r\"", "abc", 0},
        {"escape", 20, "type \"junk\"\nkey Esc\ntype \"xyz\\r\"", "xyz", 0},
        {"control key", 20, "type \"a\\x01\"\nkey Backspace\ntype \"q\\r\"", "aq", 0},
        {"full", 5, "type \"abcdefg\"\nkey Backspace\ntype \"z\\r\"", "abcz", 3},
    };
    for (const row& r : rows) {
        test_pc t;
        int bells = 0;
        t.pc().m.log.listener = [&](const std::string& line) {
            if (line.find(" BEL") != std::string::npos) ++bells;
        };
        std::string got;
        uint8_t terminator = 0;
        t.add_program("LINE", [&](int, char**) {
            far_ptr buf = call::area(call::data_at);
            crt::pokeb(buf.seg, buf.off, uint8_t(r.size));
            regs x;
            x.ah = 0x0A;
            x.ds = buf.seg;
            x.dx = buf.off;
            crt::intdos(&x, &x);
            uint8_t n = crt::peekb(buf.seg, uint16_t(buf.off + 1));
            for (uint8_t i = 0; i < n; ++i) got += char(crt::peekb(buf.seg, uint16_t(buf.off + 2 + i)));
            terminator = crt::peekb(buf.seg, uint16_t(buf.off + 2 + n));
            crt::printf("\n[%s]\n", got.c_str());
            return 0;
        });
        std::string scenario = "wait-prompt\ntype \"line\\r\"\nwait 100ms\n" + std::string(r.keys) + "\nwait-prompt\n";
        ASSERT_EQ(t.run(scenario), 0) << r.what << ": " << t.failure();
        EXPECT_EQ(got, r.line) << r.what;
        EXPECT_EQ(terminator, '\r') << r.what;
        EXPECT_EQ(bells, r.bells) << r.what;
        std::string screen = t.pc().screen_text();
        EXPECT_EQ(screen.find("^A"), std::string::npos) << r.what << ": the echo is rubbed out";
        if (std::string(r.what) == "escape") {
            EXPECT_NE(screen.find("junk\\\n"), std::string::npos) << screen;
            EXPECT_NE(screen.find("\nxyz\n"), std::string::npos) << "a fresh line\n" << screen;
        }
    }
}

TEST(dos_console, an_extended_key_comes_as_zero_then_its_scan_code) {
    test_pc t;
    std::vector<int> got;
    t.add_program("KEYS", [&](int, char**) {
        for (uint8_t fn : {0x08, 0x08, 0x07, 0x07, 0x01}) {
            regs r;
            r.ah = fn;
            crt::intdos(&r, &r);
            got.push_back(r.al);
        }
        return 0;
    });
    ASSERT_EQ(t.run("wait-prompt\ntype \"keys\\r\"\nwait 100ms\nkey F1\nkey Up\ntype \"x\"\nwait-prompt\n"), 0)
        << t.failure();
    EXPECT_EQ(got, (std::vector<int>{0x00, 0x3B, 0x00, 0x48, 'x'}));
}

// A resident that hooks INT 16h (a key translator) sees every check DOS makes
// while it waits at the prompt, and what it answers is what DOS reads; unhooked,
// DOS asks the BIOS straight.
TEST(dos_console, a_hook_on_int16h_sees_and_answers_the_checks_dos_makes_while_it_waits) {
    test_pc t;
    int checks = 0;
    t.add_program("SWAP", [&](int, char**) -> int {
        far_ptr old_16 = crt::getvect(0x16);
        crt::setvect(0x16, crt::interrupt_handler([&, old_16](regs& r) {
            bool check = r.ah == 0x01;
            if (check) ++checks;
            crt::chain_intr(old_16, r);
            if ((!check || !r.zero()) && r.al == 'a') r.al = 'b';
        }));
        crt::keep(0, 0x40);
    });
    ASSERT_EQ(t.run("wait-prompt\ntype \"swap\\r\"\nwait-prompt\nwait 1s\ntype \"echo a\\r\"\nwait-prompt\n"), 0)
        << t.failure();
    EXPECT_GE(checks, 18) << "at least one check a tick while the prompt waits";
    EXPECT_NE(t.pc().screen_text().find("\nb\n"), std::string::npos) << t.pc().screen_text();
}

}  // namespace
}  // namespace pc
