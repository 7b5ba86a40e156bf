/*
 * Carries one use of the UPS from choosing the port to giving it back. choose_port comes first,
 * since the later steps depend on the index and resident id it sets. The port is then taken over
 * from a suspended resident, held open through a modem, or opened and closed around each exchange
 * on the cable. suspended_ and linked_ record what was taken, and close undoes just that.
 */
#include "link/ups_session.h"

#include <cstdio>

#include "common/tsr_control.h"
#include "common/ups_codes.h"
#include "link/modem_link.h"

namespace gridward {

namespace {
// About 30 seconds for the resident monitor to finish the job it is in.
constexpr uint16_t suspend_ticks = 547;
}  // namespace

// cnf and program_dir are kept by reference and pointer, so both must outlive the session; the
// notices are copied.
ups_session::ups_session(tick_counters& ticks, const cnf_record& cnf, const char* program_dir,
                         const link_notices& notices)
    : cnf_(cnf), program_dir_(program_dir), notices_(notices), port_(ticks) {}

void ups_session::choose_port() {
    suspended_ = 0;
    linked_ = 0;
    mux_id_ = find_resident_monitor();
    // The cast makes an AX of 0xFFFF into -1, which port_usable refuses. The leading :: reaches
    // the free function that the member port_index hides.
    index_ = mux_id_ ? int16_t(mux_request(mux_id_, MUX_GET_PORT).ax) : ::port_index(cnf_);
}

int ups_session::port_usable() {
    if (index_ < 0 || index_ > 3) {
        notices_.message_box(notices_.data, "Invalid serial port number.", 2);
        return 0;
    }
    if (!serial_port::port_present(index_)) {
        char text[32];  // room for any int, though the index is 0 to 3
        std::snprintf(text, sizeof text, "COM%d not found.", index_ + 1);
        notices_.message_box(notices_.data, text, 2);
        return 0;
    }
    return 1;
}

int ups_session::modem_allowed() {
    if (!resident_found() || !modem()) return 1;
    notices_.message_box(notices_.data, "Can't communicate via modem while|GridWard TSR is active.", 3);
    return 0;
}

int ups_session::suspend_resident() {
    kit_window* popup = notices_.show_popup(notices_.data, "Please wait...");
    tick_counters& ticks = port_.ticks();
    ticks.tick_counter = suspend_ticks;
    for (;;) {
        // Asked before the counter is tested, so at least one request is made. 547 ticks are about
        // 30 seconds.
        if (mux_request(mux_id_, MUX_SUSPEND).ax) {
            suspended_ = 1;
            break;
        }
        if (!ticks.tick_counter) break;
        crt::relax();
    }
    notices_.remove_popup(notices_.data, popup);
    notices_.message_box(notices_.data, suspended_ ? "WARNING:|GridWard TSR suspended!" : "Unable to suspend TSR.", 2);
    return suspended_;
}

int ups_session::resident_status(pc::far_ptr& record) {
    crt::regs r = mux_request(mux_id_, MUX_GET_STATUS);
    if (r.bx == mux_no_status) return 0;
    record = pc::far_ptr{r.dx, r.ax};
    // With type and port both stored, a later ups_type_check on this port returns at once without
    // probing the UPS.
    state_.ups_type = int16_t(r.bx);
    state_.kept_port = index_;
    return 1;
}

void ups_session::tell_resident_monitor_ends() { mux_request(mux_id_, MUX_MONITOR_ENDS); }

void ups_session::open() {
    cfg_ = ups_port_config(index_);
    port_.serial_open(cfg_);
}

// On the cable this only marks the link as standing; begin_exchange opens the port later.
int ups_session::dial() {
    if (!modem()) return linked_ = 1;
    if (!port_.is_open()) open();
    return linked_ = dial_ups(port_, notices_, cnf_);
}

// The access codes are loaded at each call, so a changed program directory takes effect.
int ups_session::wake_and_check_type() {
    send_wake_up(port_);
    ups_access_codes codes;
    load_ups_access_codes(program_dir_, codes);
    return ups_type_check(state_, port_, notices_, codes, index_);
}

void ups_session::begin_exchange() {
    if (direct()) open();
}

void ups_session::end_exchange() {
    if (direct()) port_.serial_close(0);
}

// Can be called again without effect: by then suspended_ is 0 and the port is closed.
void ups_session::close() {
    if (suspended_) {
        // The vector goes back to the resident before MUX_RESUME sets it working again. The test
        // matters because serial_close needs a port that was opened.
        if (port_.is_open()) port_.serial_close(1);
        suspended_ = 0;
        mux_request(mux_id_, MUX_RESUME);
        notices_.message_box(notices_.data, "GridWard TSR reactivated!", 2);
        return;
    }
    if (!port_.is_open()) return;
    // linked_ is also 1 on a plain cable, so the modem is tested too. Hanging up needs the port
    // still open.
    if (modem() && linked_) hang_up(port_, notices_);
    linked_ = 0;
    port_.serial_close(0);
}

// The gridward:: prefix is needed because the member of the same name hides the free function.
int ups_session::query_load() { return gridward::query_load(state_, port_); }

int ups_session::request_status_frame(char frame[status_frame_length + 1], const std::function<bool()>& abort) {
    return gridward::request_status_frame(port_, state_.ups_type, frame, abort);
}

void ups_session::drain(double seconds) { gridward::drain(port_, seconds); }

}  // namespace gridward
