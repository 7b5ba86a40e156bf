#pragma once
// The screens that edit the configuration record: communication parameters,
// the resident monitor's parameters, the temperature unit.
#include <cstdint>

namespace gridward {

struct gridward_run;

// What the three screens keep between their uses in a run.
struct parameter_room {
    // The two forms are bound to the record, and the record read again from
    // GRIDWARD.CNF, the first time each is opened.
    bool comm_bound = false, tsr_bound = false;
    uint16_t celsius = 1, fahrenheit = 0;  // the temperature screen's radio pair
};

// Codes 31, 32 and 34.
void register_parameter_actions(gridward_run& run);

}  // namespace gridward
