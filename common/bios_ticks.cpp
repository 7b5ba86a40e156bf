#include "common/bios_ticks.h"

#include "pc/bios/bda.h"
#include "pc/crt/crt.h"

uint32_t bios_tick_count() { return uint32_t(crt::clock()); }

uint32_t ticks_between(uint32_t earlier, uint32_t later) {
    if (later >= earlier) return later - earlier;
    return later + (pc::bda::ticks_per_day - earlier);
}

uint16_t wait_ticks(double seconds) { return uint16_t(int(seconds * 182 / 10 + 1)); }

void wait_seconds_on(volatile uint16_t& counter, double seconds) {
    counter = wait_ticks(seconds);
    while (counter) crt::relax();
}
