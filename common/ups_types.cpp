/*
 * Holds one constant entry for each UPS type and hands out references to them, which stay valid
 * for the whole run. An alarm text is found by picking the entry, then indexing its status texts.
 */
#include "common/ups_types.h"

#include "common/ups_protocol.h"

namespace {

const ups_type_entry type0{
    0,
    ups_load_query_d16,
    ups_load_query_d22,
    load_after_percent,
    4,
    84,
    "",
    ups_access_end,
    0,
    {"Miscellaneous Alarm 01", "Miscellaneous Alarm 02", "Miscellaneous Alarm 04", "Miscellaneous Alarm 08",
     "Miscellaneous Alarm 10", "Miscellaneous Alarm 20", "Miscellaneous Alarm 40", "Miscellaneous Alarm 80",
     "Low Battery", "Near Low Battery", "High Battery", "Low Runtime Left", "Low AC Out", "High AC Out",
     "Output Overload", "High Temperature", "Inverter On", "Normal"},
};

// The two session end literals join into one nine-character text; with 0.06 seconds after each
// character, sending it takes about 0.54 seconds of waiting.
const ups_type_entry type1{
    1,
    ups_load_query_type1,
    nullptr,
    load_at_start,
    2,
    82,
    ups_echo_on,
    // The echo off, then the end of the command line.
    "E0\r"
    "P999=\r",
    0.06,
    {"Site Wiring Fault", "High Battery", "Miscellaneous Alarm 04", "Miscellaneous Alarm 08",
     "Miscellaneous Alarm 10", "Miscellaneous Alarm 20", "Miscellaneous Alarm 40", "Miscellaneous Alarm 80",
     "Memory Error", "Check Battery", "Check Inverter", "Low Runtime Remaining", "Low Battery",
     "Circuit Breaker Shutdn", "Overload", "High Temperature", "Inverter On", "Normal"},
};

}  // namespace

const ups_type_entry& ups_type_of(int ups_type) { return ups_type == 1 ? type1 : type0; }

// The mask keeps the index within the 16 alarm texts: 16 wraps to 0, so the inverter and normal
// texts cannot be reached here.
const char* alarm_bit_text(int ups_type, int bit) { return ups_type_of(ups_type).status_texts[bit & 15]; }
