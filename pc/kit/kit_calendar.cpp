// The calendar difference: both stamps become seconds from the start of year 0.
#include "pc/kit/kit_calendar.h"

namespace {

constexpr int month_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

long long floor_div(long long a, long long b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

bool leap(long long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Days from the start of year 0 to the start of `year` (negative before it).
long long days_before_year(long long year) {
    // Leap years in [0, year): year 0 is one of them.
    long long leaps = floor_div(year + 3, 4) - floor_div(year + 99, 100) + floor_div(year + 399, 400);
    return 365 * year + leaps;
}

long long seconds_of(const kit_time_stamp& t) {
    long long year = t.year + floor_div(t.month, 12);
    int month = int(t.month - floor_div(t.month, 12) * 12);
    long long days = days_before_year(year);
    for (int m = 0; m < month; ++m) days += month_days[m] + (m == 1 && leap(year) ? 1 : 0);
    days += t.day;
    return ((days * 24 + t.hour) * 60 + t.minute) * 60 + t.second;
}

}  // namespace

int32_t kit_calendar_difference(const kit_time_stamp* from, const kit_time_stamp* to) {
    if (!from || !to) return 0;
    long long d = seconds_of(*to) - seconds_of(*from);
    return int32_t(uint32_t(static_cast<unsigned long long>(d)));
}
