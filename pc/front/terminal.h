#pragma once
// The terminal frontend: the host terminal in raw mode on the alternate screen,
// the text screen painted on it (terminal_painter.h), its keys and xterm mouse
// reports decoded (terminal_input.h) and delivered, the bell rung.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/devices/text_screen.h"
#include "pc/front/input_sink.h"
#include "pc/front/notices.h"
#include "pc/front/terminal_input.h"
#include "pc/front/terminal_painter.h"

namespace pc {

class terminal_frontend {
public:
    // `err_fd` is where standard error goes (the tests give it a terminal of theirs).
    terminal_frontend(int in_fd, int out_fd, bool mouse, int err_fd = 2);
    ~terminal_frontend();

    // gwpc's notices, when standard error is this terminal: start() holds those
    // already written in view for `hold` (any input ends it sooner, and waits for
    // the PC; 0: not held) before the screen covers them; while the screen is up a
    // new one is shown on its message line instead; stop() writes them all again
    // once the terminal is given back.
    void keep_notices(notice_board& board, std::chrono::milliseconds hold);
    // How long a line on the message line stays (a notice, the terminal's size).
    static constexpr std::chrono::seconds message_time{5};

    // Raw mode, alternate screen, mouse reports on. False with a reason when the
    // input is not a terminal. The terminal is put back by stop(), by the destructor,
    // at exit and on SIGINT, SIGTERM, SIGHUP, SIGQUIT and fatal signals.
    bool start(std::string& error);
    void stop();

    // Reads what is available without blocking and delivers it.
    void read_input(input_sink& sink);
    // An escape sequence has begun and not ended: read_input() is due again soon
    // (a lone Esc is a key once the rest does not come).
    bool input_pending() const { return decoder_.pending(); }
    // Draws what changed; redraws everything after the terminal was resized. The
    // status line, when there is one, goes below the screen or on the last row; a
    // message (a notice, a terminal too small for the screen) takes its place
    // for `message_time`.
    bool present(const text_screen& s, std::string_view status = {});  // true when something was drawn
    void bell();

private:
    void write_all(std::string_view s) const;
    void update_viewport();
    void show_message(std::string text);
    void hold_notices();
    // Puts the host terminal back; async-signal-safe (write and tcsetattr only).
    void restore_host() const;
    static void on_signal(int sig);
    static void on_exit();

    int in_fd_, out_fd_, err_fd_;
    bool mouse_;
    bool started_ = false;
    key_decoder decoder_;
    screen_painter painter_;
    int64_t last_input_ns_ = 0;
    notice_board* notices_ = nullptr;
    std::chrono::milliseconds hold_{0};
    bool notices_here_ = false;  // standard error is this terminal
    std::string message_;
    int64_t message_until_ns_ = 0;
    int rows_ = 0, columns_ = 0;  // the terminal's size, as last told
};

}  // namespace pc
