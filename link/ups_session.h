#pragma once
// One use of the UPS by a screen of gridward, from choosing the port to closing
// it again: the port the resident monitor watches when it is installed (the
// resident suspended around a use of the port, or its status record read
// instead), the configured one otherwise; the modem dialled and hung up; the
// wake-up and the type check; the exchanges of a poll; and the port closed on
// every path. The run keeps one, so the driver, the type found and the load
// query chosen last as long as the run.
#include <cstdint>
#include <functional>

#include "common/cnf_record.h"
#include "common/uart.h"
#include "common/ups_types.h"
#include "link/link_notices.h"
#include "link/serial_port.h"
#include "link/ups_link.h"
#include "pc/crt/crt.h"

namespace gridward {

class ups_session {
public:
    // `cnf` and `program_dir` are read at each use: the user may change them.
    ups_session(tick_counters& ticks, const cnf_record& cnf, const char* program_dir, const link_notices& notices);
    ups_session(const ups_session&) = delete;
    ups_session& operator=(const ups_session&) = delete;

    // The start of a use: looks for the resident monitor. The port is the one it
    // watches, else the one of the configuration.
    void choose_port();
    int resident_found() const { return mux_id_ != 0; }
    int port_index() const { return index_; }
    int modem() const { return cnf_.link_modem != 0; }

    // 1 when the port may be opened; 0 after "Invalid serial port number." or
    // "COM%d not found.".
    int port_usable();
    // 0 after "Can't communicate via modem while|GridWard TSR is active.": with
    // the resident installed, its port is no modem line.
    int modem_allowed();

    // The resident leaves the port to this use: MUX_SUSPEND asked again and again
    // for up to 547 ticks under "Please wait..." (it refuses while a job runs).
    // 1 after "WARNING:|GridWard TSR suspended!"; 0 after "Unable to suspend TSR.",
    // the resident going on untouched.
    int suspend_resident();
    // MUX_GET_STATUS once: 1 with the address of the resident's status record
    // once it has polled, its type and port then kept as the type found; 0 before.
    int resident_status(pc::far_ptr& record);
    // The real-time monitor has ended; the resident ignores it.
    void tell_resident_monitor_ends();

    void open();
    // Through a modem: the port opened (unless it is) and the UPS dialled, 1 when
    // the link stands. Straight on the cable: 1.
    int dial();
    // The wake-up on the open port, then the type check: the type, or -1 after
    // "Unknown UPS.".
    int wake_and_check_type();
    // Around one exchange of a poll: on the cable the port is opened for it and
    // closed after it; through the modem it stays open from dialling to hanging up.
    void begin_exchange();
    void end_exchange();
    // The end of the use, whichever way it went: a suspended resident gets its
    // port back (its interrupt handler stays the port's) and is reactivated
    // ("GridWard TSR reactivated!"); otherwise a standing modem link is hung up
    // and an open port closed.
    void close();

    // The exchanges, on the open port.
    int query_load();
    int request_status_frame(char frame[status_frame_length + 1], const std::function<bool()>& abort);
    void drain(double seconds);
    // The receive ring emptied.
    void flush() { port_.serial_flush(); }

    serial_port& port() { return port_; }
    ups_link_state& state() { return state_; }
    const ups_type_entry& type() const { return ups_type_of(state_.ups_type); }

private:
    int direct() const { return !resident_found() && !modem(); }

    const cnf_record& cnf_;
    const char* program_dir_;
    link_notices notices_;
    serial_port port_;
    // The driver keeps a pointer to the configuration of the open port.
    port_config cfg_{};
    ups_link_state state_;
    uint8_t mux_id_ = 0;
    int index_ = -1;
    int suspended_ = 0;
    int linked_ = 0;
};

}  // namespace gridward
