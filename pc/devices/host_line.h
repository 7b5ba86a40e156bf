#pragma once
// A far end on the host: bytes between a file descriptor and the PC's port. What
// the host sends reaches the port at the port's own rate, and is read from the
// descriptor only as fast as that, so the host's side keeps the rest.
#include <string>

#include "pc/devices/line.h"
#include "pc/devices/line_sender.h"
#include "pc/machine/machine.h"

namespace pc::devices {

class host_line : public line_backend {
public:
    explicit host_line(machine& m);
    ~host_line() override;

    void transmit(uint8_t byte, const line_format& sent_as) override;
    void format_changed(const line_format& f) override { format_ = f; }

protected:
    // Takes the descriptor (non-blocking); -1 closes the one there is.
    void set_fd(int fd);
    int fd() const { return fd_; }
    // Reads what the port has room for; false when the host side has closed.
    bool pump();
    // Called at every interrupt point; the default pumps and closes on hang-up.
    virtual void service();
    // Registers service() with the machine: `wake_fd` (-1: none) and the line's own
    // descriptor wake a waiting machine; `poll_every` visits it without one (0: never).
    void watch(int wake_fd, nanoseconds poll_every = 0);

    machine& m_;
    bool socket_ = false;  // the descriptor is a socket
    line_format format_;
    line_sender sender_;

private:
    int fd_ = -1;
};

}  // namespace pc::devices
