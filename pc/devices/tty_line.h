#pragma once
// A host serial device: the program's divisor and frame are applied to it
// through termios, DTR and RTS follow the modem control register, and the
// device's CTS, DSR, DCD and RI feed the modem status register.
#include <termios.h>

#include <chrono>
#include <string>

#include "pc/devices/host_line.h"

namespace pc::devices {

// Raw mode with the rate (the nearest standard one) and frame of `f`.
void apply_line_format(termios& t, const line_format& f);

class tty_line : public host_line {
public:
    tty_line(machine& m, std::string device);
    // False with the reason when the device cannot be opened.
    bool open(std::string& error);

    void attach(line_port* port) override;
    void format_changed(const line_format& f) override;
    void set_control(bool dtr, bool rts) override;
    void set_break(bool on) override;
    std::string describe() const override { return "tty " + device_; }

protected:
    void service() override;

private:
    void apply_format();
    void read_modem_lines();

    std::string device_;
    std::chrono::steady_clock::time_point next_line_check_{};
    // The device reports its modem lines (a pseudo-terminal does not: its lines
    // never change, and nothing needs looking at every 10 ms).
    bool reports_lines_ = true;
};

}  // namespace pc::devices
