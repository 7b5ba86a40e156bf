#pragma once
// What one run of the real-time monitor works with, kept by the program's run
// as the room's state.
#include <cstdint>

#include "common/ups_protocol.h"
#include "pc/crt/crt.h"
#include "shell/frames.h"
#include "shell/room_state.h"

namespace gridward {

struct monitor_state : room_extension {
    // Esc read in an idle wait: the monitor ends when the wait has run out.
    int exit_requested = 0;

    // The current readings: the cycle's frame and load, or the resident's record.
    char frame[status_frame_length + 1] = {};
    int load = -1;
    crt::far_ptr record;

    frame_rect panel_edges[panel_count] = {};
    int panel_digits[panel_count] = {};  // the digits each panel shows; 0 on fresh frames
    char title[64] = {};  // the text of "bottom_screen"'s first field
};

}  // namespace gridward
