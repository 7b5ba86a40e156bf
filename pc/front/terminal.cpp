#include "pc/front/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "pc/front/cp437.h"

namespace pc {
namespace {

// ---------------------------------------------------------------- key words

constexpr uint16_t key_esc = 0x011B, key_enter = 0x1C0D, key_tab = 0x0F09, key_backspace = 0x0E08,
                   key_shift_tab = 0x0F00;

// Scan codes of the US keyboard for printable ASCII, shifted characters included.
struct scan_row {
    const char* chars;
    uint8_t first;
};
constexpr scan_row scan_rows[] = {
    {"1234567890-=", 0x02}, {"!@#$%^&*()_+", 0x02}, {"qwertyuiop[]", 0x10},
    {"QWERTYUIOP{}", 0x10}, {"asdfghjkl;'`", 0x1E}, {"ASDFGHJKL:\"~", 0x1E},
    {"\\zxcvbnm,./", 0x2B}, {"|ZXCVBNM<>?", 0x2B},  {" ", 0x39},
};

constexpr std::array<uint8_t, 128> make_scans() {
    std::array<uint8_t, 128> t{};
    for (scan_row r : scan_rows)
        for (int i = 0; r.chars[i]; ++i) t[uint8_t(r.chars[i])] = uint8_t(r.first + i);
    return t;
}
constexpr auto scans = make_scans();

uint16_t ascii_key(uint8_t c) { return uint16_t(scans[c] << 8 | c); }

// Control bytes as the PC keyboard makes them: Ctrl-letters keep the letter's scan code.
uint16_t control_key(uint8_t c) {
    switch (c) {
    case 0x0D: return key_enter;
    case 0x09: return key_tab;
    case 0x08:
    case 0x7F: return key_backspace;
    case 0x1B: return key_esc;
    case 0x00: return 0x0300;  // Ctrl-2
    case 0x1C: return 0x2B1C;  // Ctrl-backslash
    case 0x1D: return 0x1B1D;  // Ctrl-]
    case 0x1E: return 0x071E;  // Ctrl-6
    case 0x1F: return 0x0C1F;  // Ctrl-minus
    default: return uint16_t(scans['a' + c - 1] << 8 | c);
    }
}

// Alt with a character: scan code only; the top row has its own codes 78h-83h.
uint16_t alt_key(uint8_t c) {
    if (c == ' ') return 0x3920;
    uint8_t scan = scans[c];
    if (scan >= 0x02 && scan <= 0x0D) return uint16_t((scan - 0x02 + 0x78) << 8);
    return uint16_t(scan << 8);
}

enum special { up, down, left, right, home, end, ins, del, pgup, pgdn, f1 };

struct special_words {
    uint16_t plain, shift, ctrl, alt;
};
constexpr special_words specials[] = {
    {0x4800, 0x4800, 0x8D00, 0x9800},  // Up
    {0x5000, 0x5000, 0x9100, 0xA000},  // Down
    {0x4B00, 0x4B00, 0x7300, 0x9B00},  // Left
    {0x4D00, 0x4D00, 0x7400, 0x9D00},  // Right
    {0x4700, 0x4700, 0x7700, 0x9700},  // Home
    {0x4F00, 0x4F00, 0x7500, 0x9F00},  // End
    {0x5200, 0x5200, 0x9200, 0xA200},  // Ins
    {0x5300, 0x5300, 0x9300, 0xA300},  // Del
    {0x4900, 0x4900, 0x8400, 0x9900},  // PgUp
    {0x5100, 0x5100, 0x7600, 0xA100},  // PgDn
    {0x3B00, 0x5400, 0x5E00, 0x6800},  // F1
    {0x3C00, 0x5500, 0x5F00, 0x6900}, {0x3D00, 0x5600, 0x6000, 0x6A00},
    {0x3E00, 0x5700, 0x6100, 0x6B00}, {0x3F00, 0x5800, 0x6200, 0x6C00},
    {0x4000, 0x5900, 0x6300, 0x6D00}, {0x4100, 0x5A00, 0x6400, 0x6E00},
    {0x4200, 0x5B00, 0x6500, 0x6F00}, {0x4300, 0x5C00, 0x6600, 0x7000},
    {0x4400, 0x5D00, 0x6700, 0x7100},  // F10
    {0x8500, 0x8700, 0x8900, 0x8B00},  // F11
    {0x8600, 0x8800, 0x8A00, 0x8C00},  // F12
};

// xterm sends modifiers as 1 + (shift 1, alt 2, ctrl 4) in the second parameter.
uint16_t special_key(int k, int modifiers) {
    int m = modifiers > 1 ? modifiers - 1 : 0;
    const special_words& w = specials[k];
    return m & 4 ? w.ctrl : m & 2 ? w.alt : m & 1 ? w.shift : w.plain;
}

// The key of a CSI or SS3 sequence ending in a letter, or -1.
int letter_key(uint8_t f) {
    switch (f) {
    case 'A': return up;
    case 'B': return down;
    case 'C': return right;
    case 'D': return left;
    case 'H': return home;
    case 'F': return end;
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return f1 + (f - 'P');
    default: return -1;
    }
}

// The key of ESC [ n ~, or -1.
int tilde_key(int n) {
    if (n >= 11 && n <= 15) return f1 + n - 11;
    if (n >= 17 && n <= 21) return f1 + 5 + n - 17;
    if (n == 23 || n == 24) return f1 + 10 + n - 23;
    switch (n) {
    case 1:
    case 7: return home;
    case 2: return ins;
    case 3: return del;
    case 4:
    case 8: return end;
    case 5: return pgup;
    case 6: return pgdn;
    default: return -1;
    }
}

// Longer than any sequence a terminal sends for a key or the mouse.
constexpr size_t max_sequence = 32;

key_decoder::event key_event(uint16_t word) { return {false, word}; }

}  // namespace

// ---------------------------------------------------------------- key_decoder

void key_decoder::feed(const uint8_t* data, size_t n, std::vector<event>& out) {
    partial_.append(reinterpret_cast<const char*>(data), n);
    size_t pos = 0;
    while (pos < partial_.size()) {
        size_t used = decode(std::string_view(partial_).substr(pos), out);
        if (used == 0) break;
        pos += used;
    }
    partial_.erase(0, pos);
    if (partial_.size() > max_sequence) partial_.clear();
}

void key_decoder::flush(std::vector<event>& out) {
    // Only ESC, ESC [ and ESC O can be waiting; the last two were Alt keys after all.
    if (partial_ == "\x1b")
        out.push_back(key_event(key_esc));
    else if (partial_.size() == 2 && partial_[0] == '\x1b')
        out.push_back(key_event(alt_key(uint8_t(partial_[1]))));
    partial_.clear();
}

size_t key_decoder::decode(std::string_view b, std::vector<event>& out) {
    uint8_t c = b[0];
    if (c >= 0x80) return decode_utf8(b, out);
    if (c != 0x1B) {
        out.push_back(key_event(c < 0x20 || c == 0x7F ? control_key(c) : ascii_key(c)));
        return 1;
    }
    if (b.size() < 2) return 0;
    uint8_t d = b[1];
    if (d == '[') return decode_csi(b, out);
    if (d == 'O') {  // SS3, some terminals put a modifier digit before the letter
        size_t i = 2;
        int mod = 0;
        while (i < b.size() && b[i] >= '0' && b[i] <= '9') mod = std::min(mod * 10 + (b[i++] - '0'), 99);
        if (i >= b.size()) return i > max_sequence ? i : 0;
        uint8_t f = b[i];
        if (f == 'M')
            out.push_back(key_event(key_enter));  // keypad Enter
        else if (int k = letter_key(f); k >= 0)
            out.push_back(key_event(special_key(k, mod)));
        return f >= 0x40 && f <= 0x7E ? i + 1 : i;
    }
    if (d >= 0x20 && d < 0x7F) {
        out.push_back(key_event(alt_key(d)));
        return 2;
    }
    if (d == 0x7F || d == 0x08) {
        out.push_back(key_event(0x0E00));  // Alt-Backspace
        return 2;
    }
    // Esc, and whatever follows is decoded on its own.
    out.push_back(key_event(key_esc));
    return 1;
}

size_t key_decoder::decode_csi(std::string_view b, std::vector<event>& out) {
    if (b.size() < 3) return 0;
    if (b[2] == '[') {  // the Linux console's F1-F5: ESC [ [ A..E
        if (b.size() < 4) return 0;
        if (b[3] >= 'A' && b[3] <= 'E') out.push_back(key_event(specials[f1 + b[3] - 'A'].plain));
        return 4;
    }
    if (b[2] == 'M') {  // X10 mouse: button and 1-based column and row, each plus 32
        if (b.size() < 6) return 0;
        int code = uint8_t(b[3]) - 32;
        mouse_report(code, uint8_t(b[4]) - 32, uint8_t(b[5]) - 32, (code & 0x63) == 3, out);
        return 6;
    }
    // Parameter and intermediate bytes, then a final byte.
    size_t i = 2;
    while (i < b.size() && uint8_t(b[i]) >= 0x20 && uint8_t(b[i]) <= 0x3F) ++i;
    if (i >= b.size()) return i > max_sequence ? i : 0;
    uint8_t f = b[i];
    if (f < 0x40 || f > 0x7E) return i;  // broken off by another byte: drop what came
    std::string_view params = b.substr(2, i - 2);
    size_t used = i + 1;

    bool sgr_mouse = !params.empty() && params[0] == '<';
    if (sgr_mouse)
        params.remove_prefix(1);
    else if (!params.empty() && (params[0] < '0' || params[0] > ';'))
        return used;  // private reports

    int values[3] = {};
    size_t count = 0;
    for (char ch : params) {
        if (ch == ';') {
            if (++count == std::size(values)) break;
        } else if (ch >= '0' && ch <= '9') {
            values[count] = std::min(values[count] * 10 + (ch - '0'), 9999);
        }
    }

    if (sgr_mouse) {
        if (f == 'M' || f == 'm') mouse_report(values[0], values[1], values[2], f == 'm', out);
        return used;
    }
    if (f == 'Z') {
        out.push_back(key_event(key_shift_tab));
        return used;
    }
    int k = f == '~' ? tilde_key(values[0]) : letter_key(f);
    if (k >= 0) out.push_back(key_event(special_key(k, values[1])));
    return used;
}

size_t key_decoder::decode_utf8(std::string_view b, std::vector<event>& out) {
    uint8_t c = b[0];
    size_t len = c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xF0 && c < 0xF5 ? 4 : 0;
    if (len == 0) return 1;  // not a lead byte
    char32_t cp = c & (0x7F >> len);
    for (size_t i = 1; i < len; ++i) {
        if (i >= b.size()) return 0;
        uint8_t d = b[i];
        if ((d & 0xC0) != 0x80) return i;
        cp = cp << 6 | (d & 0x3F);
    }
    // Characters the PC has come as the Alt-keypad gives them: scan code 0.
    if (uint8_t ch = unicode_to_cp437(cp))
        out.push_back(key_event(ch >= 0x20 && ch < 0x7F ? ascii_key(ch) : ch));
    return len;
}

void key_decoder::mouse_report(int code, int col, int row, bool release, std::vector<event>& out) {
    if (code & 64) return;                 // wheel: the PC mouse has none
    constexpr int bits[4] = {1, 4, 2, 0};  // left, middle, right, none
    int button = code & 3;
    if (release)
        buttons_ &= button == 3 ? 0 : ~bits[button];  // X10 does not say which one
    else if (!(code & 32))
        buttons_ |= bits[button];
    else if (button == 3)
        buttons_ = 0;  // moving with nothing held: a release may have been lost
    col = std::clamp(col, 1, int(text_screen::columns));
    row = std::clamp(row, 1, int(text_screen::rows));
    out.push_back({true, 0, (col - 1) * 8 + 4, (row - 1) * 14 + 7, buttons_});
}

// ---------------------------------------------------------------- screen_painter

namespace {

constexpr int ansi_of_cga[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void append_number(std::string& out, int n) {
    char buf[12];
    int len = 0;
    do buf[len++] = char('0' + n % 10);
    while (n /= 10);
    while (len) out += buf[--len];
}

void append_position(std::string& out, int row, int col) {
    out += "\x1b[";
    append_number(out, row + 1);
    out += ';';
    append_number(out, col + 1);
    out += 'H';
}

// The SGR for an attribute. Colour: bit 7 gives a bright background rather than
// blinking, as programs that use it mostly switch blinking off. `blank` when a
// monochrome attribute shows nothing of the character.
std::string pen_for(uint8_t a, bool monochrome, bool& blank) {
    std::string s = "\x1b[0";
    blank = false;
    if (monochrome) {
        if ((a & 0x77) == 0x70)
            s += ";7";
        else if ((a & 0x07) == 0)
            blank = true;
        else {
            if ((a & 0x07) == 1) s += ";4";
            if (a & 0x08) s += ";1";
        }
    } else {
        int fg = a & 0x0F, bg = (a >> 4 & 7) | (a & 0x80 ? 8 : 0);
        s += ';';
        append_number(s, fg < 8 ? 30 + ansi_of_cga[fg] : 90 + ansi_of_cga[fg - 8]);
        s += ';';
        append_number(s, bg < 8 ? 40 + ansi_of_cga[bg] : 100 + ansi_of_cga[bg - 8]);
    }
    s += 'm';
    return s;
}

}  // namespace

void screen_painter::set_viewport(int rows, int columns) {
    if (rows == view_rows_ && columns == view_columns_) return;
    view_rows_ = rows;
    view_columns_ = columns;
    valid_ = false;
}

std::string screen_painter::paint(const text_screen& s) {
    bool full = !valid_ || s.monochrome != last_.monochrome;
    int rows = std::clamp(view_rows_, 0, int(text_screen::rows));
    int cols = std::clamp(view_columns_, 0, int(text_screen::columns));

    // Every run of changed cells starts with a cursor position, so nothing relies on
    // the terminal wrapping and the last column never pushes the cursor on.
    std::string cells, pen;
    int at_row = -1, at_col = -1;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            uint8_t ch = s.chars[r][c], a = s.attrs[r][c];
            if (!full && ch == last_.chars[r][c] && a == last_.attrs[r][c]) continue;
            if (r != at_row || c != at_col) append_position(cells, r, c);
            bool blank;
            std::string p = pen_for(a, s.monochrome, blank);
            if (p != pen) cells += pen = p;
            append_utf8(cells, blank ? U' ' : cp437_to_unicode(ch));
            at_row = r;
            at_col = c + 1;
        }
    }

    std::string out;
    if (full)
        out = "\x1b[?25l\x1b[0m\x1b[2J";
    else if (!cells.empty())
        out = "\x1b[?25l";
    out += cells;
    bool cursor_changed = s.cursor_visible != last_.cursor_visible || s.cursor_row != last_.cursor_row ||
                          s.cursor_col != last_.cursor_col;
    if (!out.empty() || cursor_changed) {
        bool shown = s.cursor_visible && s.cursor_row >= 0 && s.cursor_row < rows && s.cursor_col >= 0 &&
                     s.cursor_col < cols;
        if (shown) {
            append_position(out, s.cursor_row, s.cursor_col);
            out += "\x1b[?25h";
        } else {
            out += "\x1b[?25l";
        }
    }
    last_ = s;
    valid_ = true;
    return out;
}

// ---------------------------------------------------------------- terminal_frontend

namespace {

// One frontend owns the terminal at a time; the signal handlers reach it here.
terminal_frontend* volatile active = nullptr;
termios saved_modes;
volatile sig_atomic_t resized = 0;
bool exit_hook_installed = false;

constexpr int quit_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int all_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGWINCH};
struct sigaction old_actions[std::size(all_signals)];
bool replaced[std::size(all_signals)];

constexpr std::string_view enter_sequence = "\x1b[?1049h\x1b[?7l\x1b[?25l";
constexpr std::string_view mouse_on = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr char leave_sequence[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

int64_t now_ns() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

constexpr int64_t esc_wait_ns = 50'000'000;

bool is_quit_signal(int sig) {
    return std::find(std::begin(quit_signals), std::end(quit_signals), sig) != std::end(quit_signals);
}

}  // namespace

terminal_frontend::terminal_frontend(int in_fd, int out_fd, bool mouse)
    : in_fd_(in_fd), out_fd_(out_fd), mouse_(mouse) {}

terminal_frontend::~terminal_frontend() { stop(); }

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
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;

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
    resized = 0;
    write_all(std::string(enter_sequence) + std::string(mouse_ ? mouse_on : ""));
    decoder_ = key_decoder{};
    last_input_ns_ = now_ns();
    update_viewport();
    painter_.invalidate();
    return true;
}

void terminal_frontend::stop() {
    if (!started_) return;
    restore_host();
    for (size_t i = 0; i < std::size(all_signals); ++i)
        if (replaced[i]) sigaction(all_signals[i], &old_actions[i], nullptr);
    active = nullptr;
    started_ = false;
}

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
    int saved_errno = errno;
    if (sig == SIGWINCH) {
        resized = 1;
    } else {
        if (terminal_frontend* t = active) {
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
    if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        painter_.set_viewport(ws.ws_row, ws.ws_col);
    else
        painter_.set_viewport(text_screen::rows, text_screen::columns);
}

void terminal_frontend::read_input(input_sink& sink) {
    if (!started_) return;
    std::vector<key_decoder::event> events;
    bool got = false;
    uint8_t buf[4096];
    // Bounded, so a flood of input cannot starve the machine.
    for (int i = 0; i < 16; ++i) {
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

void terminal_frontend::present(const text_screen& s) {
    if (!started_) return;
    if (resized) {
        resized = 0;
        update_viewport();
        painter_.invalidate();  // the next picture clears the screen and draws it all
    }
    write_all(painter_.paint(s));
}

void terminal_frontend::bell() {
    if (started_) write_all("\a");
}

}  // namespace pc
