#include "pc/devices/tty_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pc::devices {

namespace {

struct speed_entry {
    uint32_t baud;
    speed_t code;
};
constexpr speed_entry speeds[] = {{50, B50},     {75, B75},       {110, B110},    {134, B134},   {150, B150},
                                  {200, B200},   {300, B300},     {600, B600},    {1200, B1200}, {1800, B1800},
                                  {2400, B2400}, {4800, B4800},   {9600, B9600},  {19200, B19200},
                                  {38400, B38400}, {57600, B57600}, {115200, B115200}};

// The host knows only the standard rates: the nearest one.
speed_t nearest_speed(uint32_t baud) {
    const speed_entry* best = &speeds[0];
    for (const auto& s : speeds)
        if (std::labs(long(s.baud) - long(baud)) < std::labs(long(best->baud) - long(baud))) best = &s;
    return best->code;
}

// How often the device's modem lines are looked at, in host time.
constexpr auto line_check_interval = std::chrono::milliseconds(10);

}  // namespace

tty_line::tty_line(machine& m, std::string device) : host_line(m), device_(std::move(device)) {}

bool tty_line::open(std::string& error) {
    int fd = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + device_ + ": " + std::strerror(errno);
        return false;
    }
    termios t{};
    if (::tcgetattr(fd, &t) != 0) {
        error = device_ + " is not a terminal device";
        ::close(fd);
        return false;
    }
    set_fd(fd);
    apply_format();
    int bits = 0;
    reports_lines_ = ::ioctl(fd, TIOCMGET, &bits) == 0;
    // The modem lines change without the descriptor saying so: they are read every
    // 10 ms, where the device has them.
    watch(fd, reports_lines_ ? 10 * ns_per_ms : 0);
    return true;
}

void tty_line::attach(line_port* port) {
    host_line::attach(port);
    read_modem_lines();
}

void tty_line::format_changed(const line_format& f) {
    host_line::format_changed(f);
    apply_format();
}

void apply_line_format(termios& t, const line_format& f) {
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;  // the modem lines are read, not obeyed
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL);
#ifdef CMSPAR
    t.c_cflag &= ~CMSPAR;
#endif
    static constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag |= sizes[f.data_bits() - 5];
    if (f.parity_enabled()) {
        bool even = f.frame & 0x10, stick = f.frame & 0x20;
        t.c_cflag |= PARENB;
        if (!even) t.c_cflag |= PARODD;
#ifdef CMSPAR
        if (stick) t.c_cflag |= CMSPAR;  // mark with PARODD, space without
#else
        (void)stick;
#endif
    }
    if (f.stop_half_bits() > 2) t.c_cflag |= CSTOPB;
    speed_t speed = nearest_speed(f.baud());
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
}

void tty_line::apply_format() {
    termios t{};
    if (fd() < 0 || ::tcgetattr(fd(), &t) != 0) return;
    apply_line_format(t, format_);
    ::tcsetattr(fd(), TCSANOW, &t);
}

void tty_line::set_control(bool dtr, bool rts) {
    if (fd() < 0) return;
    int dtr_bit = TIOCM_DTR, rts_bit = TIOCM_RTS;
    ::ioctl(fd(), dtr ? TIOCMBIS : TIOCMBIC, &dtr_bit);
    ::ioctl(fd(), rts ? TIOCMBIS : TIOCMBIC, &rts_bit);
}

void tty_line::set_break(bool on) {
    if (fd() >= 0) ::ioctl(fd(), on ? TIOCSBRK : TIOCCBRK, 0);
}

void tty_line::read_modem_lines() {
    if (!port_) return;
    int bits = 0;
    if (fd() < 0 || !reports_lines_ || ::ioctl(fd(), TIOCMGET, &bits) != 0) {
        // A device that cannot report its lines (a pseudo-terminal) is taken as ready.
        port_->set_modem_inputs({true, true, false, true});
        return;
    }
    port_->set_modem_inputs(
        {bool(bits & TIOCM_CTS), bool(bits & TIOCM_DSR), bool(bits & TIOCM_RNG), bool(bits & TIOCM_CAR)});
}

void tty_line::service() {
    pump();
    if (!reports_lines_) return;
    auto now = std::chrono::steady_clock::now();
    if (now < next_line_check_) return;
    next_line_check_ = now + line_check_interval;
    read_modem_lines();
}

}  // namespace pc::devices
