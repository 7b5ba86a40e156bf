#include "pc/machine/pit.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

// The conversions must give what the exact product gives, also where it no longer
// fits 64 bits (a tick count of weeks, a machine time of years).
TEST(pit_time, conversions_are_exact_far_past_what_64_bits_multiply) {
    const uint64_t clocks[] = {0, 1, pit_hz - 1, pit_hz, 65536, 65536ull * 1573040, 65536ull * 100000000,
                               uint64_t(1) << 62};
    for (uint64_t c : clocks) {
        auto exact = uint64_t((unsigned __int128)c * ns_per_s / pit_hz);
        EXPECT_EQ(pit_clocks_to_ns(c), exact) << c;
    }
    const nanoseconds times[] = {0, 1, ns_per_s - 1, ns_per_s, 86400 * ns_per_s + 123456789,
                                 3650ull * 86400 * ns_per_s + 999999999, uint64_t(1) << 62};
    for (nanoseconds t : times) {
        auto exact = uint64_t((unsigned __int128)t * pit_hz / ns_per_s);
        EXPECT_EQ(pit_ns_to_clocks(t), exact) << t;
    }
}

}  // namespace
}  // namespace pc
