#include "common/cpu_class.h"

#include "pc/crt/crt.h"

int measure_cpu_class() {
    uint16_t saved = crt::read_flags();
    int cls;
    if ((crt::load_flags(uint16_t(saved & 0x0FFF)) & 0xF000) == 0xF000) cls = 86;
    else if ((crt::load_flags(uint16_t(saved | 0xF000)) & 0xF000) == 0) cls = 286;
    else cls = 386;
    crt::load_flags(saved);
    return cls;
}
