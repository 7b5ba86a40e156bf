// Static data: far-addressable memory inside the program's image, below its
// stack, kept when the program stays resident with the usual size formula.
#include <gtest/gtest.h>

#include "pc/crt/crt.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

TEST(crt_static_data, blocks_follow_each_other_below_the_stack_and_stay_with_a_resident) {
    testing::test_pc t;
    far_ptr a, b;
    uint16_t sp = 0, ss = 0, psp = 0;
    t.add_program("KEEPER", [&](int, char**) -> int {
        a = crt::static_data(41);
        b = crt::static_data(162);
        crt::pokeb(b.seg, b.off, 0x5A);
        ss = crt::stack_segment();
        sp = crt::stack_pointer();
        psp = crt::psp();
        // Everything from the PSP up to 4096 bytes above the stack pointer.
        crt::keep(0, uint16_t((ss - psp) + (sp + 2048) / 16 + 2048 / 16));
    }, 0x400);
    ASSERT_EQ(t.run("wait-prompt\ntype \"keeper\\r\"\nwait-prompt\n"), 0) << t.failure();
    EXPECT_EQ(a.seg, psp);
    EXPECT_EQ(b.off, a.off + 41);
    EXPECT_GT(sp, b.off + 162);
    EXPECT_EQ(ss, psp);
    uint16_t kept = t.pc().k.arena.size_of(psp);
    EXPECT_GE(uint32_t(kept) * 16, uint32_t(b.off) + 162);
    EXPECT_EQ(t.pc().m.mem.read8(b), 0x5A);
}

TEST(crt_static_data, asking_for_more_than_the_image_holds_stops_the_pc) {
    testing::test_pc t;
    t.add_program("GREEDY", [&](int, char**) {
        crt::static_data(0x8000);
        return 0;
    }, 0x200);
    EXPECT_NE(t.run("wait-prompt\ntype \"greedy\\r\"\nwait-prompt\n"), 0);
    EXPECT_NE(t.failure().find("static data does not fit"), std::string::npos) << t.failure();
}

}  // namespace
}  // namespace pc
