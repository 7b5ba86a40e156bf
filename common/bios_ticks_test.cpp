#include "common/bios_ticks.h"

#include <gtest/gtest.h>

namespace {

TEST(bios_ticks, the_ticks_between_two_readings_count_across_midnight) {
    struct row {
        uint32_t earlier, later, ticks;
    };
    const row rows[] = {
        {100, 155, 55},
        {7, 7, 0},
        {0x1800B0 - 10, 0x1800B0 - 1, 9},
        {0x1800B0 - 10, 0, 10},    // the count wrapped at midnight
        {0x1800B0 - 10, 45, 55},
        {0x1800AF, 0, 1},
    };
    for (const row& r : rows) EXPECT_EQ(ticks_between(r.earlier, r.later), r.ticks) << r.earlier << " " << r.later;
}

TEST(bios_ticks, a_wait_counts_the_ticks_of_its_seconds) {
    struct row {
        double seconds;
        uint16_t ticks;
    };
    // A count of N ends at the N-th tick: 0 seconds still waits for the next one.
    const row rows[] = {{0, 1}, {0.06, 2}, {0.1, 2}, {0.2, 4}, {0.3, 6}, {0.5, 10}, {1.0, 19}, {30.0, 547}};
    for (const row& r : rows) EXPECT_EQ(wait_ticks(r.seconds), r.ticks) << r.seconds;
}

}  // namespace
