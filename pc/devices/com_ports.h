#pragma once
// The PC's serial ports as configured: a UART at each standard address whose
// spec is not "none", wired to its IRQ (COM1 and COM3 share IRQ 4, COM2 and COM4
// IRQ 3), and on its cable what the --comN option names: "ups[:type0|:type1]", "modem",
// "tty:DEVICE", "pty[:LINK]", "tcp:HOST:PORT", "listen:PORT" or "loop".
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "pc/devices/line.h"
#include "pc/devices/uart.h"
#include "pc/machine/machine.h"

namespace pc::devices {

class pty_line;

constexpr std::array<uint16_t, 4> com_bases{0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr int com_irq(int index) { return index & 1 ? 3 : 4; }

// Makes what a spec puts at the far end of port `index`'s cable, or null with the
// reason in `error`.
using far_end_factory =
    std::function<std::unique_ptr<line_backend>(int index, const std::string& spec, std::string& error)>;

class com_ports {
public:
    com_ports(machine& m, const std::array<std::string, 4>& specs, const far_end_factory& make_far_end);
    ~com_ports();
    com_ports(const com_ports&) = delete;
    com_ports& operator=(const com_ports&) = delete;

    // Why a far end could not be set up ("COM2 tty:/dev/ttyS9: cannot open ..."),
    // one line each; empty when every one was. Such a port has nothing on its cable.
    const std::string& errors() const { return errors_; }

    // Null where the port does not exist, or has nothing of that kind on it.
    uart* port(int index) { return uarts_[size_t(index)].get(); }
    line_backend* far_end(int index) { return far_[size_t(index)].get(); }
    // The far end as what it is (a simulated UPS, a modem, a pty), or null.
    template <class kind>
    kind* far_end_as(int index) {
        return dynamic_cast<kind*>(far_end(index));
    }
    pty_line* pty(int index);

private:
    void interrupt_changed(int index, bool level);

    machine& m_;
    std::array<std::unique_ptr<uart>, 4> uarts_;
    std::array<std::unique_ptr<line_backend>, 4> far_;
    std::array<bool, 4> raised_{};
    std::string errors_;
};

}  // namespace pc::devices
