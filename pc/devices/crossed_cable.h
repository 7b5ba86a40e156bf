#pragma once
// A cable between two far ends, with no PC in the middle: what one sends reaches
// the other as it finishes on the line. It lets a simulated device be the far end
// of a host line (a pty, TCP, a serial device) in a host program of its own.
#include "pc/devices/line.h"

namespace pc::devices {

class crossed_cable {
public:
    crossed_cable(line_backend& a, line_backend& b);
    ~crossed_cable();
    crossed_cable(const crossed_cable&) = delete;
    crossed_cable& operator=(const crossed_cable&) = delete;

private:
    // One end's view of the cable: its output goes to the other end's input.
    struct end : line_port {
        line_backend* other = nullptr;
        void receive(uint8_t byte, const line_format& sent_as) override { other->transmit(byte, sent_as); }
        void receive_break() override {
            // A break arrives whole: held and let go at once on the other side.
            other->set_break(true);
            other->set_break(false);
        }
        void set_modem_inputs(const modem_inputs& in) override {
            // Each end's ready lines are the other's controls: DSR drives DTR, CTS RTS.
            other->set_control(in.dsr, in.cts);
        }
    };
    line_backend& a_;
    line_backend& b_;
    end to_b_, to_a_;
};

}  // namespace pc::devices
