#pragma once
// What the session and the text view keep for the whole run of gridward, in
// the run's room slot "session".
#include <cstdint>

#include "pc/crt/crt.h"

namespace gridward {

struct gridward_run;

struct session_state {
    // The text view: the DOS block holding the screen beneath the frame while it
    // is up (0: none).
    uint16_t under_frame = 0;
    // The critical-error handler that fails the call, registered once.
    pc::far_ptr fail_handler;
};

// The run's session state (made on first use); null when every slot is taken.
session_state* session_state_of(gridward_run& run);

}  // namespace gridward
