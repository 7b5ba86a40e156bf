#pragma once
// Spans of machine time as tests write them: 30 * ms, 2 * s. One definition for
// every test, as the tests are compiled several to a unit.
#include "pc/machine/event_queue.h"

namespace pc::time_units {

constexpr nanoseconds us = ns_per_us, ms = ns_per_ms, s = ns_per_s;

}  // namespace pc::time_units
