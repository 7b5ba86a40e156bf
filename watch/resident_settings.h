#pragma once
// gwlog's settings as the host reads them from GRIDWARD.CNF.

namespace watch {

// Bounded as gwlog bounds its own copy.
struct resident_settings {
    bool known = false;         // the file could be read
    int runtime_threshold = 0;  // minutes of runtime left that start the shutdown
    int off_delay = 0;          // minutes from the shutdown to the output going off
};

}  // namespace watch
