#pragma once
// What a --comN spec puts at the far end of a serial cable: "ups[:type0|:type1]",
// "modem", "tty:DEVICE", "pty[:LINK]", "tcp:HOST:PORT", "listen:PORT" or "loop".
#include <ctime>
#include <memory>
#include <string>

#include "pc/devices/line.h"
#include "pc/machine/machine.h"

namespace pc {

// The far end of port `index` (0 for COM1), or null with the reason in `error`.
std::unique_ptr<devices::line_backend> make_far_end(machine& m, int index, const std::string& spec,
                                                    std::time_t clock_at_boot, std::string& error);

}  // namespace pc
