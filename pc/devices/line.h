#pragma once
// A serial cable: how characters are framed on it, and the two kinds of thing at
// its ends — the PC's side (a UART, or a modem's line to what it dialled) and the
// far end (a simulator, a host device, a plug).
#include <cstdint>
#include <string>

#include "pc/machine/event_queue.h"

namespace pc::devices {

// The rate and frame of one end of a line, as an 8250 holds them: the divisor of
// its 115200 Hz bit clock and the frame bits (0-5) of its line control register.
struct line_format {
    uint16_t divisor = 96;
    uint8_t frame = 0x03;  // 8 data bits, no parity, 1 stop bit

    int data_bits() const { return 5 + (frame & 3); }
    bool parity_enabled() const { return frame & 0x08; }
    // Stop bits in half bits: 1, 1.5 (five data bits) or 2.
    int stop_half_bits() const { return !(frame & 0x04) ? 2 : data_bits() == 5 ? 3 : 4; }
    uint32_t baud() const { return 115200u / (divisor ? divisor : 65536u); }
    // Start, data, parity and stop bits of one character.
    nanoseconds char_time() const;

    bool operator==(const line_format&) const = default;
};

// What the simulated UPSes and the modem use: 1200 baud, 8 data bits, no parity, 1 stop bit.
constexpr line_format sim_format{96, 0x03};

// One character as a receiver framed the way `rx` is decodes a character sent
// framed as `tx`: the same character when both agree, otherwise what the bits
// sampled at the wrong times make of it.
struct decoded_char {
    uint8_t byte = 0;
    bool parity_error = false;
    bool framing_error = false;
};
decoded_char decode_mismatched(uint8_t byte, const line_format& tx, const line_format& rx);
inline decoded_char decode(uint8_t byte, const line_format& tx, const line_format& rx) {
    // Both ends agree (the usual case): the character arrives as it was sent, unless
    // its own parity bit is wrong, which only a stick parity of the other sense makes.
    if (tx == rx && !rx.parity_enabled()) return decoded_char{uint8_t(byte & ((1u << tx.data_bits()) - 1)), false, false};
    return decode_mismatched(byte, tx, rx);
}

// The lines a far end drives towards the PC.
struct modem_inputs {
    bool cts = false, dsr = false, ri = false, dcd = false;
    bool operator==(const modem_inputs&) const = default;
};

// The PC's side of a cable, as the far end sees it.
class line_port {
public:
    virtual ~line_port() = default;
    // A character has arrived (its stop bit is done), framed as its sender framed it.
    virtual void receive(uint8_t byte, const line_format& sent_as) = 0;
    // The line was held spacing for longer than a character.
    virtual void receive_break() {}
    virtual void set_modem_inputs(const modem_inputs&) {}
};

// The far end of a cable: what a UART's transmitter reaches.
class line_backend {
public:
    virtual ~line_backend() = default;
    // The port the far end answers to; null when the cable is unplugged.
    virtual void attach(line_port* port) { port_ = port; }
    // A character the PC has finished sending, framed as the PC framed it.
    virtual void transmit(uint8_t byte, const line_format& sent_as) = 0;
    virtual void set_break(bool) {}
    // DTR and RTS as the modem control register drives them.
    virtual void set_control(bool /*dtr*/, bool /*rts*/) {}
    // The program has set a new rate or frame (a host device follows it).
    virtual void format_changed(const line_format&) {}
    // For people and the trace: "UPS type 0", "pty /dev/pts/4".
    virtual std::string describe() const = 0;

protected:
    line_port* port_ = nullptr;
};

}  // namespace pc::devices
