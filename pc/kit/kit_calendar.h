#pragma once
// Calendar arithmetic on time stamps that carry a bare year number, as the
// data log's records do (its first record is year 0).
#include <cstdint>

struct kit_time_stamp {
    int year;    // a year number; leap by the Gregorian rule on the number itself
    int month;   // 0 = January
    int day;     // day of the month
    int hour, minute, second;
};

// Seconds from `from` to `to`, negative when `to` comes first, as a signed 32-bit
// number (differences beyond its range wrap). Months outside 0..11 count on into
// the next or previous years.
int32_t kit_calendar_difference(const kit_time_stamp* from, const kit_time_stamp* to);
