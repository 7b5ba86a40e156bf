#include "pc/machine/memory.h"

#include <gtest/gtest.h>

#include <memory>

namespace pc {
namespace {

// Words read and written in one piece must still wrap, byte by byte, past the
// highest address a far pointer can form (FFFF:FFFF) back to 0.
TEST(memory, words_and_double_words_wrap_at_the_end_as_bytes_do) {
    const uint32_t addresses[] = {0,
                                  0x3FC,
                                  memory_size - 5,
                                  memory_size - 4,
                                  memory_size - 3,
                                  memory_size - 2,
                                  memory_size - 1,
                                  memory_size,
                                  memory_size + 7};
    for (uint32_t a : addresses) {
        auto m = std::make_unique<memory>();
        for (uint32_t i = 0; i < 4; ++i) m->write8(a + i, uint8_t(0x11 * (i + 1)));
        EXPECT_EQ(m->read16(a), 0x2211) << a;
        EXPECT_EQ(m->read32(a), 0x44332211u) << a;
        EXPECT_EQ(m->read_far(a), (far_ptr{0x4433, 0x2211})) << a;

        auto w = std::make_unique<memory>();
        w->write32(a, 0xA1B2C3D4);
        w->write16(a + 4, 0xE5F6);
        const uint8_t bytes[] = {0xD4, 0xC3, 0xB2, 0xA1, 0xF6, 0xE5};
        for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(w->read8(a + i), bytes[i]) << a << "+" << i;
    }
}

}  // namespace
}  // namespace pc
