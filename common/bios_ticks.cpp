#include "common/bios_ticks.h"

#include "pc/bios/bda.h"
#include "pc/crt/crt.h"

uint32_t bios_tick_count() { return uint32_t(crt::clock()); }

uint32_t ticks_between(uint32_t earlier, uint32_t later) {
    if (later >= earlier) return later - earlier;
    return later + (pc::bda::ticks_per_day - earlier);
}
