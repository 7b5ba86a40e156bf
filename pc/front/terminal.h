#pragma once
// The terminal frontend: the text screen drawn on a host terminal with ANSI
// colours and code page 437 as Unicode; keys and xterm mouse reports read from it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/devices/text_screen.h"

namespace pc {

// Turns the bytes a terminal sends into BIOS key words and mouse reports. Pure: it
// keeps only the bytes of an escape sequence not yet complete.
class key_decoder {
public:
    struct event {
        bool is_mouse = false;
        uint16_t key_word = 0;
        int x = 0, y = 0, buttons = 0;  // mouse: pixels (centre of the cell), buttons held
    };
    // Feeds bytes; completed events are appended to `out`.
    void feed(const uint8_t* data, size_t n, std::vector<event>& out);
    // A lone Esc is only known to be a key when nothing follows it for a while:
    // the frontend calls this when input has been quiet.
    void flush(std::vector<event>& out);
    bool pending() const { return !partial_.empty(); }

private:
    // Decodes the sequence at the start of `b`: the bytes it used (dropped ones too),
    // or 0 when it is not complete yet.
    size_t decode(std::string_view b, std::vector<event>& out);
    size_t decode_csi(std::string_view b, std::vector<event>& out);
    size_t decode_utf8(std::string_view b, std::vector<event>& out);
    void mouse_report(int code, int col, int row, bool release, std::vector<event>& out);

    std::string partial_;
    int buttons_ = 0;
};

// Renders a text_screen as terminal output: only the cells that changed since the
// last call, a full picture after invalidate().
class screen_painter {
public:
    std::string paint(const text_screen& s);
    void invalidate() { valid_ = false; }
    // The size of the host terminal: cells outside it are not drawn, so a small
    // terminal shows the top left of the screen instead of wrapped lines.
    void set_viewport(int rows, int columns);

private:
    text_screen last_;
    bool valid_ = false;
    int view_rows_ = text_screen::rows, view_columns_ = text_screen::columns;
};

class terminal_frontend {
public:
    terminal_frontend(int in_fd, int out_fd, bool mouse);
    ~terminal_frontend();

    // Raw mode, alternate screen, mouse reports on. False with a reason when the
    // input is not a terminal. The terminal is put back by stop(), by the destructor,
    // at exit and on SIGINT, SIGTERM, SIGHUP, SIGQUIT and fatal signals.
    bool start(std::string& error);
    void stop();

    int input_fd() const { return in_fd_; }
    // Reads what is available without blocking and delivers it.
    void read_input(input_sink& sink);
    // Draws what changed; redraws everything after the terminal was resized.
    void present(const text_screen& s);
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
