#pragma once
// What one run of the real-time monitor works with, kept in the room's slot for
// the program run.
#include <cstdint>

#include "analysis/frames.h"
#include "common/uart.h"
#include "common/ups_protocol.h"
#include "pc/crt/crt.h"

namespace gridward {

struct monitor_state {
    // The source: the resident monitor (and its identifier), or the modem's link.
    int resident_found = 0;
    uint8_t mux_id = 0;
    int link_established = 0;
    int exit_requested = 0;

    port_config port{};

    // The current readings: the cycle's frame and load, or the resident's record.
    char frame[status_frame_length + 1] = {};
    int load = -1;
    crt::far_ptr record;

    frame_rect panel_edges[panel_count] = {};
    int panel_digits[panel_count] = {};  // the digits each panel shows; 0 on fresh frames
    char title[64] = {};  // the text of "bottom_screen"'s first field
};

}  // namespace gridward
