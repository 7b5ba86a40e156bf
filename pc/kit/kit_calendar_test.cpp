// The calendar difference of two time stamps, with the leap years of the year
// number itself (year 0 is a leap year, 1 is not).
#include <gtest/gtest.h>

#include "pc/kit/kit_calendar.h"

namespace {

TEST(kit_calendar, differences_count_the_calendar_between_the_stamps) {
    struct row {
        const char* what;
        kit_time_stamp from, to;
        int32_t seconds;
    };
    const row rows[] = {
        {"same stamp", {0, 5, 10, 12, 0, 0}, {0, 5, 10, 12, 0, 0}, 0},
        {"a second, a minute, an hour", {0, 0, 1, 0, 0, 0}, {0, 0, 1, 1, 1, 1}, 3661},
        {"the turn of a year", {0, 11, 31, 23, 59, 50}, {1, 0, 1, 0, 0, 0}, 10},
        {"backwards is negative", {1, 0, 1, 0, 0, 0}, {0, 11, 31, 23, 59, 50}, -10},
        {"28 February to 1 March in year 0 counts a 29th", {0, 1, 28, 23, 0, 0}, {0, 2, 1, 1, 0, 0}, 26 * 3600},
        {"year 1 has no 29th", {1, 1, 28, 23, 0, 0}, {1, 2, 1, 1, 0, 0}, 2 * 3600},
        {"year 4 has one", {4, 1, 28, 0, 0, 0}, {4, 2, 1, 0, 0, 0}, 2 * 86400},
        {"year 100 has none", {100, 1, 28, 0, 0, 0}, {100, 2, 1, 0, 0, 0}, 86400},
        {"year 400 has one", {400, 1, 28, 0, 0, 0}, {400, 2, 1, 0, 0, 0}, 2 * 86400},
        {"whole year 0 is 366 days", {0, 0, 1, 0, 0, 0}, {1, 0, 1, 0, 0, 0}, 366 * 86400},
        {"whole year 1 is 365 days", {1, 0, 1, 0, 0, 0}, {2, 0, 1, 0, 0, 0}, 365 * 86400},
        {"month lengths add up", {1, 0, 1, 0, 0, 0}, {1, 11, 1, 0, 0, 0}, 334 * 86400},
        {"a month past December is the next January", {0, 12, 1, 0, 0, 0}, {1, 0, 1, 0, 0, 0}, 0},
    };
    for (const row& r : rows) EXPECT_EQ(kit_calendar_difference(&r.from, &r.to), r.seconds) << r.what;
}

TEST(kit_calendar, years_0_to_399_hold_97_leap_days_and_far_differences_wrap_to_32_bits) {
    kit_time_stamp a{0, 0, 1, 0, 0, 0}, b{400, 0, 1, 0, 0, 0};
    long long days = 400LL * 365 + 97;
    EXPECT_EQ(kit_calendar_difference(&a, &b), int32_t(uint32_t(days * 86400)));
    kit_time_stamp c{69, 0, 1, 0, 0, 0};  // 69 years: beyond 2^31 seconds
    long long s = (69LL * 365 + 18) * 86400;
    EXPECT_EQ(kit_calendar_difference(&a, &c), int32_t(uint32_t(s)));
    EXPECT_LT(kit_calendar_difference(&a, &c), 0);
}

}  // namespace
