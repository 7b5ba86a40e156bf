/*
 * Takes over a host terminal, paints the text screen on it and passes its input on. start() saves
 * the modes, installs the signal handlers, goes raw and enters the alternate screen; read_input()
 * and present() are then called repeatedly, and stop() undoes it all. The signal and exit handlers
 * have no object of their own, so they find the running frontend through `active` and the modes to
 * put back in `saved_modes`. A resize only sets a flag in the handler, and present() acts on it
 * later.
 */
#include "pc/front/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

namespace pc {

namespace {

// One frontend owns the terminal at a time; the signal handlers reach it here.
terminal_frontend* volatile active = nullptr;
// Filled by start() before `active` is set, so a handler that finds a frontend also finds valid
// modes here.
termios saved_modes;
volatile sig_atomic_t resized = 0;
bool exit_hook_installed = false;

constexpr int quit_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int all_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGWINCH};
// Both arrays run parallel to all_signals; an entry of `replaced` is true where our handler went
// in and the old action must be put back.
struct sigaction old_actions[std::size(all_signals)];
bool replaced[std::size(all_signals)];

constexpr std::string_view enter_sequence = "\x1b[?1049h\x1b[?7l\x1b[?25l";
constexpr std::string_view mouse_on = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
// Turns off what the two sequences above turned on, leaving the alternate screen last. It is sent
// whole even when the mouse was never asked for.
constexpr char leave_sequence[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// Steady, so that setting the wall clock neither stretches nor cuts a wait.
int64_t now_ns() {
    using namespace std::chrono;
    return duration_cast<std::chrono::nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// 50 ms without further input: after that read_input() takes a pending Esc for the key itself.
constexpr int64_t esc_wait_ns = 50'000'000;

// Two descriptors on one terminal device.
bool same_terminal(int a, int b) {
    // st_rdev names the device behind a node, so two descriptors match even when opened
    // separately. Standard error redirected to a file already fails isatty.
    struct stat sa {}, sb {};
    return isatty(a) && isatty(b) && fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && S_ISCHR(sa.st_mode) &&
           sa.st_rdev == sb.st_rdev;
}

bool is_quit_signal(int sig) {
    return std::find(std::begin(quit_signals), std::end(quit_signals), sig) != std::end(quit_signals);
}

}  // namespace

terminal_frontend::terminal_frontend(int in_fd, int out_fd, bool mouse, int err_fd)
    : in_fd_(in_fd), out_fd_(out_fd), err_fd_(err_fd), mouse_(mouse) {}

terminal_frontend::~terminal_frontend() { stop(); }

// Call before start(), which reads both values. Only the pointer is kept, so the board must
// outlive its use here.
void terminal_frontend::keep_notices(notice_board& board, std::chrono::milliseconds hold) {
    notices_ = &board;
    hold_ = hold;
}

void terminal_frontend::hold_notices() {
    if (!notices_here_ || hold_.count() <= 0 || notices_->lines().empty()) return;
    // In raw mode already: a key ends the hold at once and stays for the PC.
    int64_t until = now_ns() + int64_t(std::chrono::nanoseconds(hold_).count());
    for (int64_t left; (left = until - now_ns()) > 0;) {
        pollfd p{in_fd_, POLLIN, 0};
        // Rounded up to whole milliseconds: 0.4 ms left gives 1, where rounding down would give 0
        // and make the loop spin.
        int rc = poll(&p, 1, int((left + 999'999) / 1'000'000));
        // A signal such as a resize only interrupts the wait, and the loop goes on with the time
        // that is left.
        if (rc > 0 || (rc < 0 && errno != EINTR)) break;
    }
}

void terminal_frontend::show_message(std::string text) {
    message_ = std::move(text);
    message_until_ns_ = now_ns() + int64_t(std::chrono::nanoseconds(message_time).count());
}

bool terminal_frontend::start(std::string& error) {
    if (started_) return true;
    if (active) {
        error = "another terminal frontend is running";
        return false;
    }
    if (!isatty(in_fd_) || !isatty(out_fd_)) {
        error = "input and output must be a terminal";
        return false;
    }
    if (tcgetattr(in_fd_, &saved_modes) != 0) {
        error = std::string("cannot read the terminal modes: ") + std::strerror(errno);
        return false;
    }
    termios raw = saved_modes;
    // No echo, no line editing, and Ctrl-C, Ctrl-S and Ctrl-Z come as bytes for the PC.
    raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    // With these two, read() returns as soon as one byte is there, with no timer between bytes.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;

    // Set before the handlers go in, and these before raw mode, so a signal at any point after the
    // mode change finds the frontend to restore.
    active = this;
    struct sigaction sa = {};
    sa.sa_handler = &terminal_frontend::on_signal;
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < std::size(all_signals); ++i) {
        int sig = all_signals[i];
        sigaction(sig, nullptr, &old_actions[i]);
        // Leave alone what the user chose to ignore, as nohup does.
        replaced[i] = !(is_quit_signal(sig) && old_actions[i].sa_handler == SIG_IGN);
        if (!replaced[i]) continue;
        // SA_RESTART lets a system call that can be restarted carry on after a resize.
        sa.sa_flags = sig == SIGWINCH ? SA_RESTART : 0;
        sigaction(sig, &sa, nullptr);
    }
    if (!exit_hook_installed) exit_hook_installed = std::atexit(&terminal_frontend::on_exit) == 0;

    if (tcsetattr(in_fd_, TCSANOW, &raw) != 0) {
        error = std::string("cannot set the terminal modes: ") + std::strerror(errno);
        for (size_t i = 0; i < std::size(all_signals); ++i)
            if (replaced[i]) sigaction(all_signals[i], &old_actions[i], nullptr);
        active = nullptr;
        return false;
    }
    started_ = true;
    // Cleared before update_viewport() reads the size, so a resize arriving later in start() is
    // still seen by present().
    resized = 0;
    notices_here_ = notices_ && same_terminal(err_fd_, out_fd_);
    hold_notices();
    write_all(std::string(enter_sequence) + std::string(mouse_ ? mouse_on : ""));
    if (notices_here_) notices_->shown_elsewhere = [this](const std::string& line) { show_message(line); };
    decoder_ = key_decoder{};
    last_input_ns_ = now_ns();
    // No size told yet: update_viewport() then takes any size as new and warns again if the
    // terminal is too small.
    rows_ = columns_ = 0;
    update_viewport();
    painter_.invalidate();
    return true;
}

void terminal_frontend::stop() {
    if (!started_) return;
    // Comes before the old signal actions return, so that a signal during the restore still
    // reaches on_signal().
    restore_host();
    for (size_t i = 0; i < std::size(all_signals); ++i)
        if (replaced[i]) sigaction(all_signals[i], &old_actions[i], nullptr);
    active = nullptr;
    started_ = false;
    if (notices_here_) {
        // The screen covered them: once more where the terminal is given back.
        notices_->shown_elsewhere = nullptr;
        std::string again;
        for (const std::string& line : notices_->lines()) again += line + "\n";
        for (std::string_view rest = again; !rest.empty();) {
            ssize_t w = ::write(err_fd_, rest.data(), rest.size());
            if (w > 0) rest.remove_prefix(size_t(w));
            else if (!(w < 0 && errno == EINTR)) break;
        }
        notices_here_ = false;
    }
}

// A failed write other than EINTR ends the loop, but the modes are put back even then.
void terminal_frontend::restore_host() const {
    const char* p = leave_sequence;
    size_t n = sizeof leave_sequence - 1;
    while (n > 0) {
        ssize_t w = ::write(out_fd_, p, n);
        if (w > 0) {
            p += w;
            n -= size_t(w);
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    tcsetattr(in_fd_, TCSANOW, &saved_modes);
}

void terminal_frontend::on_signal(int sig) {
    // The interrupted code may be about to read errno, which the calls below can change.
    int saved_errno = errno;
    if (sig == SIGWINCH) {
        resized = 1;
    } else {
        if (terminal_frontend* t = active) {
            // Cleared first, so that a further signal or on_exit() does not restore a second time.
            active = nullptr;
            t->restore_host();
        }
        // Blocked until this handler returns, then the default action ends the process.
        struct sigaction dfl = {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        sigaction(sig, &dfl, nullptr);
        raise(sig);
    }
    errno = saved_errno;
}

// Covers exit() without stop(), when destructors of local objects do not run. After stop()
// `active` is null and nothing happens.
void terminal_frontend::on_exit() {
    if (terminal_frontend* t = active) {
        active = nullptr;
        t->restore_host();
    }
}

void terminal_frontend::write_all(std::string_view s) const {
    while (!s.empty()) {
        ssize_t w = ::write(out_fd_, s.data(), s.size());
        if (w > 0) {
            s.remove_prefix(size_t(w));
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else if (w < 0 && errno == EAGAIN) {
            pollfd p{out_fd_, POLLOUT, 0};
            if (poll(&p, 1, 100) <= 0) return;  // the terminal is not reading: give up this picture
        } else {
            return;
        }
    }
}

void terminal_frontend::update_viewport() {
    winsize ws{};
    // The PC's own 80x25 stands in when the terminal gives no size or reports zeros.
    int rows = text_screen::rows, columns = text_screen::columns;
    if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows = ws.ws_row;
        columns = ws.ws_col;
    }
    painter_.set_viewport(rows, columns);
    if (rows == rows_ && columns == columns_) return;
    // A terminal too small for the screen shows only its top left: said at once,
    // and again at every change of size until the whole screen fits.
    bool was_small = rows_ && (rows_ < text_screen::rows || columns_ < text_screen::columns);
    // At 80x24 this is true and the message is shown; growing to 100x30 makes it false with
    // was_small true, which announces the whole screen.
    bool small = rows < text_screen::rows || columns < text_screen::columns;
    std::string size = std::to_string(columns) + "x" + std::to_string(rows);
    if (small)
        show_message("Terminal too small (" + size + " of 80x25): the rest is cut off");
    else if (was_small)
        show_message("Terminal " + size + ": the whole 80x25 screen is shown");
    rows_ = rows;
    columns_ = columns;
}

void terminal_frontend::read_input(input_sink& sink) {
    if (!started_) return;
    std::vector<key_decoder::event> events;
    bool got = false;
    uint8_t buf[4096];
    // Bounded, so a flood of input cannot starve the machine.
    for (int i = 0; i < 16; ++i) {
        // The zero timeout keeps read() from blocking when nothing is there. Sixteen rounds take
        // at most 65536 bytes per call, and the rest waits for the next.
        pollfd p{in_fd_, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
        ssize_t n = ::read(in_fd_, buf, sizeof buf);
        if (n <= 0) break;
        decoder_.feed(buf, size_t(n), events);
        got = true;
    }
    int64_t now = now_ns();
    if (got)
        last_input_ns_ = now;
    else if (decoder_.pending() && now - last_input_ns_ >= esc_wait_ns)
        decoder_.flush(events);
    for (const auto& e : events) {
        if (!e.is_mouse)
            sink.key(e.key_word);
        else if (mouse_)
            sink.mouse(e.x, e.y, e.buttons);
    }
}

bool terminal_frontend::present(const text_screen& s, std::string_view status) {
    if (!started_) return false;
    if (resized) {
        // Cleared before the size is read: a resize in between sets it again and is handled at the
        // next call.
        resized = 0;
        update_viewport();
        painter_.invalidate();  // the next picture clears the screen and draws it all
    }
    if (!message_.empty() && now_ns() >= message_until_ns_) message_.clear();
    // An empty result means the terminal already shows this picture and line, so nothing is
    // written.
    std::string changes = painter_.paint(s, message_.empty() ? status : std::string_view(message_));
    if (changes.empty()) return false;
    write_all(changes);
    return true;
}

void terminal_frontend::bell() {
    if (started_) write_all("\a");
}

}  // namespace pc
