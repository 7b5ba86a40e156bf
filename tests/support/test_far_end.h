#pragma once
// A far end on COM1 that the test plays: it answers "G" with `burst` characters
// of the alphabet at 1200 baud, "S" with an XOFF, "Q" with an XON, and keeps
// everything the PC sent.
#include <string>

#include "common/uart.h"
#include "pc/devices/line.h"
#include "pc/devices/line_sender.h"
#include "pc/machine/machine.h"

namespace pc::testing {

struct far_end : devices::line_backend {
    explicit far_end(machine& m) : tx(m, [this](uint8_t b, const devices::line_format& f) {
                                      if (port_) port_->receive(b, f);
                                  }) {}
    void transmit(uint8_t byte, const devices::line_format&) override {
        heard += char(byte);
        if (byte == 'G')
            for (int i = 0; i < burst; ++i) tx.send(uint8_t('a' + i % 26));
        if (byte == 'S') tx.send(uart::xoff);
        if (byte == 'Q') tx.send(uart::xon);
    }
    std::string describe() const override { return "test far end"; }
    int burst = 0;
    std::string heard;
    devices::line_sender tx;
};

}  // namespace pc::testing
