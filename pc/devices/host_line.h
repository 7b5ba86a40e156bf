#pragma once
// A far end on the host: bytes between a file descriptor and the PC's port. What
// the host sends reaches the port at the port's own rate, and is read from the
// descriptor only as fast as that, so the host's side keeps the rest.
#include <string>
#include <vector>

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
    // Registers service() with the machine: what wake_fds() names wakes a waiting
    // machine; `poll_every` visits it without one (0: never).
    void watch(int wake_fd, nanoseconds poll_every = 0);
    // The descriptors that wake a waiting machine for this line now: `wake_fd`, and
    // the line's own while the port has room for what it brings (bytes waiting on
    // the host side would keep waking it for nothing; the end of each character
    // on the line wakes it anyway).
    virtual void wake_fds(std::vector<int>& fds) const;
    bool port_has_room() const;
    // A socket whose peer is gone for good: a send to it failed.
    bool send_failed() const { return send_failed_; }

    machine& m_;
    bool socket_ = false;  // the descriptor is a socket
    line_format format_;
    line_sender sender_;

private:
    int fd_ = -1;
    int wake_fd_ = -1;
    bool send_failed_ = false;
};

}  // namespace pc::devices
