#pragma once
// Reaching the UPS through a Hayes modem: dialling with the configured set-up
// and number, the result codes, hanging up.
#include "common/cnf_record.h"
#include "link/link_notices.h"
#include "link/serial_port.h"

namespace gridward {

// 1 when the link stands ("Link established."), 0 with the reason shown. The
// port must be open.
int dial_ups(serial_port& port, const link_notices& notices, const cnf_record& cnf);
// Back to command mode with "+++" between guard times, then "ATH\r".
void hang_up(serial_port& port, const link_notices& notices);

}  // namespace gridward
