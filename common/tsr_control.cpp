#include "common/tsr_control.h"

crt::regs mux_request(uint8_t mux_id, uint8_t function) {
    crt::regs r;
    r.ah = mux_id;
    r.al = function;
    crt::int86(0x2F, &r, &r);
    return r;
}

uint8_t find_resident_monitor() {
    for (int id = mux_first_id; id <= mux_last_id; ++id) {
        crt::regs r = mux_request(uint8_t(id), MUX_CHECK);
        if (r.al == 0xFF && r.dx == mux_signature_dx && r.cx == mux_signature_cx) return r.ah;
    }
    return 0;
}
