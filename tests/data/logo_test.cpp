// GRIDWARD.LGO as the PC installs it: four image blocks back to back, each as
// long as its header says, of the sizes gridward reads, fitting where it puts them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/test_pc.h"

namespace pc::testing {
namespace {

TEST(gridward_logo, holds_the_four_blocks_gridward_reads) {
    test_pc t;
    ASSERT_EQ(t.run("wait 1s\n"), 0) << t.failure();
    ASSERT_TRUE(t.exists("GRIDWARD/GRIDWARD.LGO"));
    std::string logo = t.read_file("GRIDWARD/GRIDWARD.LGO");
    struct block {
        long bytes;
        int x, y;      // where gridward puts it
        int w, h;      // 0: any
    };
    const block blocks[] = {{35628, 28, 115, 584, 122}, {6404, 0, 324, 640, 20}, {2132, 2, 321, 0, 0},
                            {1108, 539, 321, 0, 0}};
    size_t at = 0;
    for (const block& b : blocks) {
        ASSERT_LE(at + 4, logo.size());
        auto word = [&](size_t i) { return int(uint8_t(logo[i])) | int(uint8_t(logo[i + 1])) << 8; };
        int w = word(at) / 4, h = word(at + 2);
        EXPECT_EQ(4 + long(h) * 4 * ((w + 7) / 8), b.bytes) << "block at " << at << ": " << w << " x " << h;
        if (b.w) {
            EXPECT_EQ(w, b.w);
        }
        if (b.h) {
            EXPECT_EQ(h, b.h);
        }
        EXPECT_LE(b.x + w, 640);
        EXPECT_LE(b.y + h, 350);
        at += size_t(b.bytes);
    }
    EXPECT_EQ(at, logo.size());
}

}  // namespace
}  // namespace pc::testing
