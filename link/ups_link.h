#pragma once
// gridward's side of the UPS protocol: the type check, the load query, the
// status frame request, and the start and end of the UPS's command line for an
// on-line session.
#include <cstdint>
#include <functional>

#include "common/ups_protocol.h"
#include "common/ups_send.h"
#include "common/ups_types.h"
#include "link/link_notices.h"
#include "link/serial_port.h"

namespace gridward {

// What the run keeps: the UPS type found and the port it was found on (both -1
// until a check succeeds), and whether "D 22\r" replaced "D 16\r".
struct ups_link_state {
    int16_t ups_type = -1;
    int kept_port = -1;
    bool use_d22 = false;
    bool load_query_made = false;  // the first type-0 query makes the D 16 / D 22 choice
};

// Waits while characters keep coming, 0.2 s at a time.
void wait_for_quiet(serial_port& port);
// What the UPS still says is not wanted: waits `seconds`, then flushes and waits
// again for as long as characters keep coming.
void drain(serial_port& port, double seconds);

// 0 or 1 for the kind of UPS on the open port, -1 with "Unknown UPS.". The port
// must be open and the wake-up sequence sent.
int ups_type_check(ups_link_state& state, serial_port& port, const link_notices& notices,
                   const ups_access_codes& codes, int port_index);

// The percent load (type 0 after the first "%", type 1 at the start), or -1 when
// a type-0 answer holds no "%".
int query_load(ups_link_state& state, serial_port& port);

// Sends "F\r" and waits up to 92 ticks for the answer; copies the 80-character
// frame into `frame` (NUL-ended) and returns 1, or 0 when the answer is too short.
// `abort` is asked while waiting; true ends the wait.
int request_status_frame(serial_port& port, int ups_type, char frame[status_frame_length + 1],
                         const std::function<bool()>& abort = {});

// The UPS's command line for an on-line session: opened (the echo of a type-1
// UPS switched on) with a fresh line, and closed, what it says after that let
// go by.
void start_command_line(serial_port& port, const ups_type_entry& type);
void end_command_line(serial_port& port, const ups_type_entry& type);

}  // namespace gridward
