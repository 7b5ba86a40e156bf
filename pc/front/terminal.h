#pragma once
// The terminal frontend: the host terminal in raw mode on the alternate screen,
// the text screen painted on it (terminal_painter.h), its keys and xterm mouse
// reports decoded (terminal_input.h) and delivered, the bell rung.
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/devices/text_screen.h"
#include "pc/front/input_sink.h"
#include "pc/front/terminal_input.h"
#include "pc/front/terminal_painter.h"

namespace pc {

class terminal_frontend {
public:
    terminal_frontend(int in_fd, int out_fd, bool mouse);
    ~terminal_frontend();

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
    // status line, when there is one, goes below the screen or on the last row.
    bool present(const text_screen& s, std::string_view status = {});  // true when something was drawn
    void bell();

private:
    void write_all(std::string_view s) const;
    void update_viewport();
    // Puts the host terminal back; async-signal-safe (write and tcsetattr only).
    void restore_host() const;
    static void on_signal(int sig);
    static void on_exit();

    int in_fd_, out_fd_;
    bool mouse_;
    bool started_ = false;
    key_decoder decoder_;
    screen_painter painter_;
    int64_t last_input_ns_ = 0;
};

}  // namespace pc
