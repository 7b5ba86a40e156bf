#pragma once
// The BIOS tick count (0040:006C, 18.2 a second) and the ticks between two
// readings of it. The count starts again from 0 at midnight, so a wait that
// compares readings must go through ticks_between.
//
// Both programs' delays count ticks down in a counter of their own tick hook:
// a wait of s seconds loads trunc(s * 182 / 10 + 1), so it ends at the N-th
// tick after it began (0.06 s and 0.1 s give 2 ticks, 0.2 s 4, 1.0 s 19).
#include <cstdint>

uint32_t bios_tick_count();
// Ticks from `earlier` to `later`, across one midnight if `later` is smaller.
uint32_t ticks_between(uint32_t earlier, uint32_t later);

// The count a wait of `seconds` loads.
uint16_t wait_ticks(double seconds);
// Loads `counter`, which a tick hook counts down, with wait_ticks(seconds) and
// waits at interrupt points until it has run out.
void wait_seconds_on(volatile uint16_t& counter, double seconds);
