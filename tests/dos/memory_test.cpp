// Memory blocks through INT 21h 48h/49h/4Ah and the runtime's wrappers, and what
// happens when memory runs out.
#include <gtest/gtest.h>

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

regs memory_call(uint8_t ah, uint16_t bx, uint16_t es = 0) {
    regs r;
    r.ah = ah;
    r.bx = bx;
    r.es = es;
    return call::call(r);
}

// The block's header, as a program walking the chain reads it.
struct mcb {
    uint8_t kind;
    uint16_t owner, size;
};
mcb header_of(uint16_t seg) {
    return {crt::peekb(uint16_t(seg - 1), 0), crt::peek(uint16_t(seg - 1), 1), crt::peek(uint16_t(seg - 1), 3)};
}

TEST(dos_memory, blocks_are_allocated_resized_and_freed) {
    test_pc t;
    struct seen {
        uint16_t seg = 0, owner = 0, psp = 0, size = 0, grown = 0, shrunk = 0, too_big_largest = 0;
        int too_big = 0, not_a_block = 0, freed = 0;
        uint8_t kind = 0;
        uint16_t data = 0;
    } s;
    t.add_program("T", [&](int, char**) {
        s.psp = crt::psp();
        regs r = memory_call(0x48, 0x100);
        if (r.carry()) return 1;
        s.seg = r.ax;
        mcb h = header_of(s.seg);
        s.kind = h.kind;
        s.owner = h.owner;
        s.size = h.size;
        crt::poke(s.seg, 0xFFE, 0xBEEF);
        s.grown = call::error_of(memory_call(0x4A, 0x200, s.seg)) ? 0 : header_of(s.seg).size;
        s.data = crt::peek(s.seg, 0xFFE);
        r = memory_call(0x4A, 0xFFFF, s.seg);
        s.too_big = call::error_of(r);
        s.too_big_largest = r.bx;
        s.shrunk = call::error_of(memory_call(0x4A, 0x10, s.seg)) ? 0 : header_of(s.seg).size;
        s.not_a_block = call::error_of(memory_call(0x49, 0, uint16_t(s.seg + 1)));
        s.freed = call::error_of(memory_call(0x49, 0, s.seg));
        return 0;
    });
    ASSERT_EQ(t.run(at_prompt({"t"})), 0) << t.failure();
    ASSERT_NE(s.seg, 0);
    EXPECT_EQ(s.kind, 'M');
    EXPECT_EQ(s.owner, s.psp);
    EXPECT_EQ(s.size, 0x100);
    EXPECT_EQ(s.grown, 0x200);
    EXPECT_EQ(s.data, 0xBEEF) << "a block grows in place";
    EXPECT_EQ(s.too_big, dos::err_insufficient_memory);
    EXPECT_GT(s.too_big_largest, 0x200);
    EXPECT_LT(s.too_big_largest, 0xA000);
    EXPECT_EQ(s.shrunk, 0x10);
    EXPECT_EQ(s.not_a_block, dos::err_invalid_block);
    EXPECT_EQ(s.freed, 0);
}

// What a program takes and leaves is given back when it ends: each run finds the
// same largest block.
TEST(dos_memory, the_largest_block_is_all_of_it_and_comes_back_at_exit) {
    test_pc t;
    std::vector<uint16_t> largest;
    std::vector<int> after_all;
    t.add_program("T", [&](int, char**) {
        regs r = memory_call(0x48, 0xFFFF);
        EXPECT_EQ(call::error_of(r), dos::err_insufficient_memory);
        largest.push_back(r.bx);
        EXPECT_FALSE(memory_call(0x48, r.bx).carry());
        r = memory_call(0x48, 1);
        after_all.push_back(call::error_of(r));
        EXPECT_EQ(r.bx, 0);
        return 0;  // nothing freed
    });
    ASSERT_EQ(t.run(at_prompt({"t", "t"})), 0) << t.failure();
    ASSERT_EQ(largest.size(), 2u);
    EXPECT_EQ(largest[0], largest[1]);
    EXPECT_EQ(after_all, (std::vector<int>{dos::err_insufficient_memory, dos::err_insufficient_memory}));
}

TEST(dos_memory, runtime_wrappers_report_as_a_dos_compiler_library_does) {
    test_pc t;
    int ok = 0, too_much = 0, grow = 0, too_far = 0, freed = 0, again = 0;
    uint16_t seg = 0;
    t.add_program("T", [&](int, char**) {
        ok = crt::allocmem(0x40, &seg);
        uint16_t unused = 0;
        too_much = crt::allocmem(0xFFFF, &unused);
        grow = crt::setblock(seg, 0x80);
        too_far = crt::setblock(seg, 0xFFFF);
        freed = crt::freemem(seg);
        again = crt::allocmem(0x40, &unused);
        return 0;
    });
    ASSERT_EQ(t.run(at_prompt({"t"})), 0) << t.failure();
    EXPECT_EQ(ok, -1);
    EXPECT_NE(seg, 0);
    EXPECT_GT(too_much, 0x80) << "the largest block";
    EXPECT_EQ(grow, -1);
    EXPECT_GT(too_far, 0x80);
    EXPECT_LT(too_far, 0xFFFF);
    EXPECT_EQ(freed, 0);
    EXPECT_EQ(again, -1);
}

TEST(dos_memory, a_small_machine_runs_out) {
    struct row {
        uint16_t memory_kb;
        bool big_runs;
    };
    for (row r : {row{640, true}, row{96, false}}) {
        test_pc t([&](pc_config& c) { c.memory_kb = r.memory_kb; });
        bool big_ran = false;
        int exec_error = -1, alloc_error = -1;
        t.add_program(
            "BIG", [&](int, char**) {
                big_ran = true;
                return 0;
            },
            0x2000);  // 128 KiB
        t.add_program("PARENT", [&](int, char**) {
            exec_error = call::exec("BIG.EXE", "");
            alloc_error = call::error_of(memory_call(0x48, 0x2000));
            return 0;
        });
        ASSERT_EQ(t.run(at_prompt({"big", "parent"})), 0) << t.failure();
        std::string screen = t.pc().screen_text();
        EXPECT_EQ(big_ran, r.big_runs) << r.memory_kb;
        EXPECT_EQ(screen.find("Program too big to fit in memory") != std::string::npos, !r.big_runs) << screen;
        EXPECT_EQ(exec_error, r.big_runs ? 0 : dos::err_insufficient_memory) << r.memory_kb;
        EXPECT_EQ(alloc_error, r.big_runs ? 0 : dos::err_insufficient_memory) << r.memory_kb;
    }
}

}  // namespace
}  // namespace pc
