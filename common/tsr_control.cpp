#include "common/tsr_control.h"

#include "pc/crt/crt.h"

uint8_t find_resident_monitor() {
    for (int id = mux_first_id; id <= mux_last_id; ++id) {
        crt::regs r;
        r.ah = uint8_t(id);
        r.al = MUX_CHECK;
        crt::int86(0x2F, &r, &r);
        if (r.al == 0xFF && r.dx == mux_signature_dx && r.cx == mux_signature_cx) return r.ah;
    }
    return 0;
}
