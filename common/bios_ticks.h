#pragma once
// The BIOS tick count (0040:006C, 18.2 a second) and the ticks between two
// readings of it. The count starts again from 0 at midnight, so a wait that
// compares readings must go through ticks_between.
#include <cstdint>

uint32_t bios_tick_count();
// Ticks from `earlier` to `later`, across one midnight if `later` is smaller.
uint32_t ticks_between(uint32_t earlier, uint32_t later);
