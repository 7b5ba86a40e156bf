#pragma once
// A loopback plug: transmit wired to receive, RTS to CTS, DTR to DSR and DCD.
#include "pc/devices/line.h"

namespace pc::devices {

class loop_plug : public line_backend {
public:
    void attach(line_port* port) override {
        port_ = port;
        set_control(dtr_, rts_);
    }
    void transmit(uint8_t byte, const line_format& sent_as) override {
        if (port_) port_->receive(byte, sent_as);
    }
    void set_break(bool on) override {
        if (on && port_) port_->receive_break();
    }
    void set_control(bool dtr, bool rts) override {
        dtr_ = dtr;
        rts_ = rts;
        if (port_) port_->set_modem_inputs({rts, dtr, false, dtr});
    }
    std::string describe() const override { return "loopback plug"; }

private:
    bool dtr_ = false, rts_ = false;
};

}  // namespace pc::devices
