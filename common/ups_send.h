#pragma once
// Sending a command text to the UPS the way both programs do, each through its
// own serial driver (anything with serial_putc and wait_seconds): the
// characters back to back, or with a wait after every one of them.
#include <cstdint>

#include "common/ups_protocol.h"

template <class serial_driver>
void send_unpaced(serial_driver& port, const char* text) {
    for (const char* p = text; *p; ++p) port.serial_putc(uint8_t(*p));
}

template <class serial_driver>
void send_paced(serial_driver& port, const char* text, double seconds) {
    for (const char* p = text; *p; ++p) {
        port.serial_putc(uint8_t(*p));
        port.wait_seconds(seconds);
    }
}

// Before the first command of an exchange: after opening the port, or through
// a modem after dialling. Its answer is not read.
template <class serial_driver>
void send_wake_up(serial_driver& port) {
    send_unpaced(port, ups_wake_up);
}
