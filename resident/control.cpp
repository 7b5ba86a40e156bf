// The control interface on INT 2Fh, and the removal of the monitor.
#include "common/tsr_control.h"
#include "pc/crt/stdio.h"
#include "pc/dos/psp.h"
#include "resident/resident.h"

namespace gwlog {

void resident::tsr_control(crt::regs& r) {
    if (r.ah != mux_id_) {
        if (!old_2f_.null()) crt::chain_intr(old_2f_, r);
        return;
    }
    switch (r.al) {
    case MUX_CHECK:
        r.al = 0xFF;
        r.ah = mux_id_;
        r.dx = mux_signature_dx;
        r.cx = mux_signature_cx;
        break;
    case MUX_UNLOAD:
        // Each request is answered on its own: an earlier refusal is forgotten.
        unload_refused_ = 0;
        unload_requested_ = 1;
        suspended_ = 0;
        run_job();
        // AX = 1 (never the AH:AL of a call, whose AH is C0h or more): another
        // program hooked one of our vectors after us, so we stay. Otherwise AX
        // is left as it was.
        if (unload_refused_) r.ax = 1;
        break;
    case MUX_SUSPEND:
        if (!busy_) suspended_ = 1;
        r.ax = suspended_;
        break;
    case MUX_RESUME:
        suspended_ = 0;
        break;
    case MUX_GET_PORT:
        r.ax = uint16_t(port_index_);
        break;
    case MUX_GET_MACRO:
        r.dx = macro_area_.seg;
        r.ax = macro_area_.off;
        break;
    case MUX_GET_STATUS:
        if (no_status_) {
            r.dx = r.ax = 0;
            r.bx = mux_no_status;
        } else {
            r.dx = status_record_.seg;
            r.ax = status_record_.off;
            r.bx = 0;
        }
        break;
    default:
        break;  // nothing changes
    }
}

bool resident::remove_monitor() {
    // Restoring a vector that another program took after us would cut it out
    // of its chain: then the monitor stays.
    if (!(crt::getvect(0x1C) == timer_handler_) || !(crt::getvect(0x28) == idle_handler_) ||
        !(crt::getvect(0x2F) == mux_handler_) || !(crt::getvect(0x13) == disk_handler_) ||
        !link_.vectors_are_ours() || !link_.holds_tick_vector(old_1c_)) {
        unload_requested_ = 0;
        unload_refused_ = 1;
        crt::printf("\nZOLVAN GridWard cannot be freed: another program has hooked its interrupts.\n\a");
        return false;
    }
    log_event(event_terminated);
    crt::printf("\nZOLVAN GridWard freed from memory.\a\n");
    crt::setvect(0x1C, old_1c_);
    crt::setvect(0x28, old_28_);
    crt::setvect(0x2F, old_2f_);
    crt::setvect(0x13, old_13_);
    link_.serial_close();
    unload_requested_ = 0;
    uint16_t psp = crt::psp();
    crt::freemem(crt::peek(psp, pc::dos::psp::environment));
    crt::freemem(psp);
    return true;
}

}  // namespace gwlog
