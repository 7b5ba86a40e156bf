#include "pc/dos/memory_arena.h"

#include <gtest/gtest.h>

#include "pc/dos/dos_errors.h"

namespace pc::dos {
namespace {

struct memory_arena_fixture : ::testing::Test {
    memory mem;
    memory_arena arena{mem};
    int error = 0;
    uint16_t largest = 0;
    void SetUp() override { arena.init(0x1000, 0x2000); }  // 0FFFh paragraphs of data
    uint16_t take(uint16_t paras, uint16_t owner = 0x50) { return arena.allocate(paras, owner, error, largest); }
};

TEST_F(memory_arena_fixture, blocks_are_laid_out_first_fit_and_merge_when_freed) {
    uint16_t a = take(0x100), b = take(0x100), c = take(0x100);
    EXPECT_EQ(a, 0x1001);
    EXPECT_EQ(b, 0x1102);
    EXPECT_EQ(c, 0x1203);
    EXPECT_EQ(mem.read8(0x10000), 'M');
    EXPECT_EQ(mem.read16(0x10001), 0x50);
    EXPECT_EQ(mem.read16(0x10003), 0x100);
    EXPECT_EQ(arena.release(b), err_none);
    EXPECT_EQ(take(0x80), b);  // the hole is reused
    EXPECT_EQ(arena.release(a), err_none);
    EXPECT_EQ(arena.release(b), err_none);
    EXPECT_EQ(arena.release(c), err_none);
    EXPECT_EQ(arena.largest_free(), 0x0FFF);
    EXPECT_TRUE(arena.valid());
}

TEST_F(memory_arena_fixture, too_large_a_request_reports_the_largest_block) {
    take(0x800);
    EXPECT_EQ(take(0x900), 0);
    EXPECT_EQ(error, err_insufficient_memory);
    EXPECT_EQ(largest, 0x0FFF - 0x800 - 1);
}

TEST_F(memory_arena_fixture, resize_grows_into_a_free_neighbour_and_shrinks_in_place) {
    uint16_t a = take(0x100);
    uint16_t b = take(0x100);
    arena.release(b);
    EXPECT_EQ(arena.resize(a, 0x180, largest), err_none);
    EXPECT_EQ(arena.size_of(a), 0x180);
    EXPECT_EQ(arena.resize(a, 0x2000, largest), err_insufficient_memory);
    EXPECT_EQ(largest, 0x0FFF);
    EXPECT_EQ(arena.resize(a, 0x20, largest), err_none);
    EXPECT_EQ(arena.largest_free(), 0x0FFF - 0x20 - 1);
    EXPECT_TRUE(arena.valid());
}

// A memory map's question: whose block holds this byte? A chain overwritten by a
// program ends the walk instead of running round it.
TEST_F(memory_arena_fixture, the_owner_of_a_byte_is_the_owner_of_its_block) {
    uint16_t a = take(0x10, 0x60), b = take(0x20, 0x70);
    struct row {
        uint32_t linear;
        uint16_t owner;
    };
    for (row r : {row{uint32_t(a) << 4, 0x60}, row{(uint32_t(a) << 4) + 0xFF, 0x60}, row{uint32_t(b) << 4, 0x70},
                  row{(uint32_t(b) << 4) + 0x1FF, 0x70}, row{(uint32_t(b) << 4) + 0x200, 0},  // the free rest
                  row{0x10000, 0},  // a header
                  row{0x0FFFF, 0}, row{0x30000, 0}})
        EXPECT_EQ(arena.owner_at(r.linear), r.owner) << std::hex << r.linear;
    mem.write16(uint32_t(a - 1) << 4 | 3, 0xFFFF);  // a size that would wrap the chain to itself
    EXPECT_EQ(arena.owner_at(uint32_t(b) << 4), 0);
    mem.write8(uint32_t(a - 1) << 4, 'X');
    EXPECT_EQ(arena.owner_at(uint32_t(a) << 4), 0);
}

TEST_F(memory_arena_fixture, bad_segments_and_release_all) {
    uint16_t a = take(0x10, 0x60);
    take(0x10, 0x70);
    take(0x10, 0x60);
    EXPECT_EQ(arena.release(a + 1), err_invalid_block);
    arena.release_all(0x60);
    EXPECT_EQ(arena.owner_of(a), 0);
    EXPECT_TRUE(arena.valid());
    EXPECT_EQ(take(0x10, 0x80), a);
}

}  // namespace
}  // namespace pc::dos
