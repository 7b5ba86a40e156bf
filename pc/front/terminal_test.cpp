#include "pc/front/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <thread>

namespace pc {
namespace {

using event = key_decoder::event;

std::vector<uint16_t> keys_of(const std::vector<event>& events) {
    std::vector<uint16_t> keys;
    for (const event& e : events)
        if (!e.is_mouse) keys.push_back(e.key_word);
    return keys;
}

// Feeds the bytes at once and one at a time; both must give the same events.
std::vector<event> decode(const std::string& bytes, bool byte_by_byte) {
    key_decoder d;
    std::vector<event> out;
    auto data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (byte_by_byte)
        for (size_t i = 0; i < bytes.size(); ++i) d.feed(data + i, 1, out);
    else
        d.feed(data, bytes.size(), out);
    d.flush(out);
    return out;
}

TEST(key_decoder, bytes_become_key_words) {
    struct row {
        const char* bytes;
        std::vector<uint16_t> keys;
    };
    const row rows[] = {
        {"a", {0x1E61}},
        {"A", {0x1E41}},
        {" ", {0x3920}},
        {"1", {0x0231}},
        {"!", {0x0221}},
        {"~", {0x297E}},
        {"/", {0x352F}},
        {"\r", {0x1C0D}},
        {"\t", {0x0F09}},
        {"\x7f", {0x0E08}},
        {"\x08", {0x0E08}},
        {"\x1b", {0x011B}},
        {"\x01", {0x1E01}},
        {"\x03", {0x2E03}},
        {"\x1a", {0x2C1A}},
        {"\x1b[A", {0x4800}},
        {"\x1b[B", {0x5000}},
        {"\x1b[D", {0x4B00}},
        {"\x1b[C", {0x4D00}},
        {"\x1bOA", {0x4800}},
        {"\x1b[H", {0x4700}},
        {"\x1b[F", {0x4F00}},
        {"\x1b[1~", {0x4700}},
        {"\x1b[4~", {0x4F00}},
        {"\x1bOH", {0x4700}},
        {"\x1bOF", {0x4F00}},
        {"\x1b[2~", {0x5200}},
        {"\x1b[3~", {0x5300}},
        {"\x1b[5~", {0x4900}},
        {"\x1b[6~", {0x5100}},
        {"\x1b[5;5~", {0x8400}},
        {"\x1b[6;5~", {0x7600}},
        {"\x1b[1;5A", {0x8D00}},
        {"\x1bOP", {0x3B00}},
        {"\x1bOS", {0x3E00}},
        {"\x1b[11~", {0x3B00}},
        {"\x1b[14~", {0x3E00}},
        {"\x1b[15~", {0x3F00}},
        {"\x1b[17~", {0x4000}},
        {"\x1b[21~", {0x4400}},
        {"\x1b[23~", {0x8500}},
        {"\x1b[24~", {0x8600}},
        {"\x1b[1;2P", {0x5400}},
        {"\x1b[Z", {0x0F00}},
        // Alt: ESC and the key; octal \033 so the escape does not swallow a hex digit.
        {"\033a", {0x1E00}},
        {"\x1bq", {0x1000}},
        {"\x1bQ", {0x1000}},
        {"\0331", {0x7800}},
        {"\0339", {0x8000}},
        {"\0330", {0x8100}},
        {"\xc3\xa9", {0x0082}},
        {"\xc2\xb0", {0x00F8}},
        {"\xe2\x95\x94", {0x00C9}},
        // Several keys in one read.
        {"\x1b\x1b[A", {0x011B, 0x4800}},
        {"ab\x1b[5~\r", {0x1E61, 0x3062, 0x4900, 0x1C0D}},
        // Sequences and characters the PC has no key for vanish whole.
        {"\x1b[99~x", {0x2D78}},
        {"\x1b[200~x", {0x2D78}},
        {"\x1b[?1;2cx", {0x2D78}},
        {"\x1b[Ix", {0x2D78}},
        {"\xe2\x82\xacx", {0x2D78}},
        {"\x80x", {0x2D78}},
        {"\x1b[1;5", {}},
        {"\xe2\x95", {}},
    };
    for (const row& r : rows) {
        for (bool split : {false, true}) {
            EXPECT_EQ(keys_of(decode(r.bytes, split)), r.keys)
                << testing::PrintToString(r.bytes) << " split " << split;
        }
    }
}

TEST(key_decoder, lone_esc_waits_for_flush) {
    key_decoder d;
    std::vector<event> out;
    const uint8_t esc = 0x1B, bracket = '[', up = 'A';
    d.feed(&esc, 1, out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(d.pending());
    d.feed(&bracket, 1, out);
    d.feed(&up, 1, out);
    EXPECT_EQ(keys_of(out), std::vector<uint16_t>{0x4800});
    EXPECT_FALSE(d.pending());
    d.feed(&esc, 1, out);
    d.flush(out);
    EXPECT_EQ(keys_of(out), (std::vector<uint16_t>{0x4800, 0x011B}));
    EXPECT_FALSE(d.pending());
}

TEST(key_decoder, mouse_reports_give_cell_centres_and_held_buttons) {
    struct row {
        std::string bytes;
        std::vector<std::array<int, 3>> events;  // x, y, buttons
    };
    auto x10 = [](int code, int col, int row) {
        return std::string("\x1b[M") + char(32 + code) + char(32 + col) + char(32 + row);
    };
    const std::vector<row> rows = {
        {"\x1b[<0;1;1M", {{4, 7, 1}}},        // left down
        {"\x1b[<32;11;3M", {{84, 35, 1}}},    // dragged
        {"\x1b[<0;11;3m", {{84, 35, 0}}},     // released
        {"\x1b[<2;80;25M", {{636, 343, 2}}},  // right
        {"\x1b[<1;80;25M", {{636, 343, 6}}},  // and middle
        {"\x1b[<1;80;25m\x1b[<2;80;25m", {{636, 343, 2}, {636, 343, 0}}},
        {"\x1b[<64;5;5M", {}},                                            // wheel
        {"\x1b[<2;9;9M\x1b[<35;200;60M", {{68, 119, 2}, {636, 343, 0}}},  // off the screen, nothing held
        {x10(0, 3, 2), {{20, 21, 1}}},
        {x10(32, 4, 2), {{28, 21, 1}}},
        {x10(3, 4, 2), {{28, 21, 0}}},
    };
    for (bool split : {false, true}) {
        key_decoder d;
        for (const row& r : rows) {
            std::vector<event> out;
            auto data = reinterpret_cast<const uint8_t*>(r.bytes.data());
            if (split) {
                d.feed(data, 4, out);
                d.feed(data + 4, r.bytes.size() - 4, out);
            } else {
                d.feed(data, r.bytes.size(), out);
            }
            std::vector<std::array<int, 3>> got;
            for (const event& e : out) {
                EXPECT_TRUE(e.is_mouse);
                got.push_back({e.x, e.y, e.buttons});
            }
            EXPECT_EQ(got, r.events) << testing::PrintToString(r.bytes) << " split " << split;
        }
    }
}

// ---------------------------------------------------------------- screen_painter

// The printed characters of terminal output, escape sequences taken out.
std::string visible_text(const std::string& out) {
    std::string text;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] != '\x1b') {
            text += out[i];
            continue;
        }
        ++i;  // '['
        while (i + 1 < out.size() && !(out[i + 1] >= 0x40 && out[i + 1] <= 0x7E)) ++i;
        ++i;
    }
    return text;
}

text_screen blank_screen(uint8_t attr = 0x07) {
    text_screen s;
    for (auto& row : s.chars)
        for (auto& c : row) c = ' ';
    for (auto& row : s.attrs)
        for (auto& a : row) a = attr;
    return s;
}

TEST(screen_painter, first_paint_draws_everything_then_only_changes) {
    text_screen s = blank_screen(0x1F);
    s.chars[0][0] = 0xC9;
    s.chars[0][1] = 0xCD;
    s.chars[0][2] = 0xBB;
    s.chars[24][79] = 0xF8;
    s.cursor_row = 5;
    s.cursor_col = 10;
    screen_painter p;

    std::string first = p.paint(s);
    EXPECT_NE(first.find("\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97"), std::string::npos);
    EXPECT_NE(first.find("\x1b[0;97;44m"), std::string::npos);
    EXPECT_NE(first.find("\x1b[2J"), std::string::npos);
    EXPECT_EQ(visible_text(first).size(), 80u * 25 + 3 * 2 + 1);  // three 3-byte glyphs, one 2-byte
    EXPECT_TRUE(first.ends_with("\x1b[6;11H\x1b[?25h"));

    EXPECT_EQ(p.paint(s), "");

    s.chars[3][5] = 'X';
    s.attrs[3][5] = 0x4E;
    std::string change = p.paint(s);
    EXPECT_EQ(visible_text(change), "X");
    EXPECT_NE(change.find("\x1b[4;6H\x1b[0;93;41mX"), std::string::npos);
    EXPECT_TRUE(change.ends_with("\x1b[6;11H\x1b[?25h"));

    s.attrs[24][0] = 0x70;  // the colour alone changes
    EXPECT_EQ(visible_text(p.paint(s)), " ");

    s.cursor_visible = false;
    EXPECT_EQ(p.paint(s), "\x1b[?25l");

    p.invalidate();
    EXPECT_EQ(visible_text(p.paint(s)).size(), visible_text(first).size());
}

TEST(screen_painter, attributes_become_sgr) {
    struct row {
        uint8_t attr;
        bool monochrome;
        const char* sgr;  // nullptr: the character is not shown
    };
    const row rows[] = {
        {0x07, false, "0;37;40"},  {0x1F, false, "0;97;44"}, {0x6E, false, "0;93;43"},  // brown background
        {0x06, false, "0;33;40"},  {0x3C, false, "0;91;46"}, {0x52, false, "0;32;45"},
        {0x9A, false, "0;92;104"},  // bit 7: bright background
        {0x07, true, "0"},         {0x0F, true, "0;1"},      {0x70, true, "0;7"},
        {0x01, true, "0;4"},       {0x09, true, "0;4;1"},    {0x00, true, nullptr},
        {0x08, true, nullptr},
    };
    for (const row& r : rows) {
        text_screen s = blank_screen(r.attr);
        s.monochrome = r.monochrome;
        s.chars[0][0] = 'Q';
        std::string out = screen_painter{}.paint(s);
        if (r.sgr) {
            EXPECT_NE(out.find(std::string("\x1b[") + r.sgr + "mQ"), std::string::npos)
                << std::hex << int(r.attr) << " mono " << r.monochrome << " "
                << testing::PrintToString(out.substr(0, 40));
        } else {
            EXPECT_EQ(visible_text(out).find('Q'), std::string::npos) << std::hex << int(r.attr);
        }
    }
}

TEST(screen_painter, small_terminal_shows_only_what_fits) {
    text_screen s = blank_screen();
    for (int r = 0; r < text_screen::rows; ++r)
        for (int c = 0; c < text_screen::columns; ++c) s.chars[r][c] = r >= 10 ? 'C' : c >= 40 ? 'B' : 'A';
    s.cursor_row = 20;
    screen_painter p;
    p.set_viewport(10, 40);
    std::string out = p.paint(s);
    EXPECT_EQ(visible_text(out), std::string(400, 'A'));
    EXPECT_TRUE(out.ends_with("\x1b[?25l"));
    s.chars[12][3] = 'Z';
    s.chars[2][60] = 'Z';
    EXPECT_EQ(p.paint(s), "");
}

// ---------------------------------------------------------------- terminal_frontend

struct recording_sink : input_sink {
    std::vector<uint16_t> keys;
    std::vector<std::array<int, 3>> mice;
    void key(uint16_t w) override { keys.push_back(w); }
    void mouse(int x, int y, int b) override { mice.push_back({x, y, b}); }
};

bool same_modes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

struct pty_fixture : ::testing::Test {
    int master = -1, slave = -1;
    termios original{};

    void SetUp() override {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
        fcntl(master, F_SETFL, O_NONBLOCK);
        set_size(25, 80);
        ASSERT_EQ(tcgetattr(slave, &original), 0);
    }
    void TearDown() override {
        if (slave >= 0) close(slave);
        if (master >= 0) close(master);
    }
    void set_size(int rows, int cols) {
        winsize ws{};
        ws.ws_row = uint16_t(rows);
        ws.ws_col = uint16_t(cols);
        ioctl(master, TIOCSWINSZ, &ws);
    }
    termios modes() const {
        termios t{};
        tcgetattr(slave, &t);
        return t;
    }
    // What the frontend wrote, once the pty has been quiet for a moment.
    std::string drain() const {
        std::string out;
        char buf[4096];
        pollfd p{master, POLLIN, 0};
        while (poll(&p, 1, 100) > 0) {
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, size_t(n));
        }
        return out;
    }
    void type(const std::string& bytes) const {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Reads until `count` events arrived or a second passed.
    void read_events(terminal_frontend& t, recording_sink& sink, size_t count) const {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (sink.keys.size() + sink.mice.size() < count && std::chrono::steady_clock::now() < until) {
            pollfd p{slave, POLLIN, 0};
            poll(&p, 1, 10);
            t.read_input(sink);
        }
    }
};

using terminal_frontend_test = pty_fixture;

TEST_F(terminal_frontend_test, start_makes_the_terminal_raw_and_stop_or_destructor_restores_it_exactly) {
    for (bool by_destructor : {false, true}) {
        {
            terminal_frontend t(slave, slave, true);
            std::string error;
            ASSERT_TRUE(t.start(error)) << error;
            termios raw = modes();
            EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u);
            EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
            std::string entered = drain();
            EXPECT_NE(entered.find("\x1b[?1049h"), std::string::npos);
            EXPECT_NE(entered.find("\x1b[?1006h"), std::string::npos);
            if (!by_destructor) t.stop();
        }
        EXPECT_TRUE(same_modes(modes(), original)) << "by destructor " << by_destructor;
        std::string left = drain();
        EXPECT_NE(left.find("\x1b[?1049l"), std::string::npos);
        EXPECT_NE(left.find("\x1b[?1000l"), std::string::npos);
        EXPECT_NE(left.find("\x1b[?25h"), std::string::npos);
    }
}

TEST_F(terminal_frontend_test, start_refuses_input_that_is_not_a_terminal) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    terminal_frontend t(fds[0], slave, false);
    std::string error;
    EXPECT_FALSE(t.start(error));
    EXPECT_FALSE(error.empty());
    close(fds[0]);
    close(fds[1]);
}

TEST_F(terminal_frontend_test, keys_always_arrive_and_the_mouse_only_when_on) {
    for (bool mouse : {true, false}) {
        terminal_frontend t(slave, slave, mouse);
        std::string error;
        ASSERT_TRUE(t.start(error)) << error;
        recording_sink sink;
        type("a\x03\x1b[A\x1b[<0;2;1M\x1b[<0;2;1mz");
        read_events(t, sink, mouse ? 6 : 4);
        EXPECT_EQ(sink.keys, (std::vector<uint16_t>{0x1E61, 0x2E03, 0x4800, 0x2C7A}));
        if (mouse)
            EXPECT_EQ(sink.mice, (std::vector<std::array<int, 3>>{{12, 7, 1}, {12, 7, 0}}));
        else
            EXPECT_TRUE(sink.mice.empty());
        t.stop();
        drain();
    }
}

TEST_F(terminal_frontend_test, lone_esc_is_a_key_after_a_quiet_moment) {
    terminal_frontend t(slave, slave, false);
    std::string error;
    ASSERT_TRUE(t.start(error)) << error;
    recording_sink sink;
    type("\x1b");
    pollfd p{slave, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 1000), 1);
    t.read_input(sink);
    t.read_input(sink);  // quiet, but not for long enough
    EXPECT_TRUE(sink.keys.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    t.read_input(sink);
    EXPECT_EQ(sink.keys, std::vector<uint16_t>{0x011B});
}

TEST_F(terminal_frontend_test, resize_redraws_only_what_fits) {
    terminal_frontend t(slave, slave, false);
    std::string error;
    ASSERT_TRUE(t.start(error)) << error;
    text_screen s = blank_screen();
    for (auto& row : s.chars)
        for (auto& c : row) c = 'W';
    drain();
    t.present(s);
    EXPECT_EQ(visible_text(drain()).size(), 80u * 25);
    t.present(s);
    EXPECT_EQ(drain(), "");

    set_size(10, 40);
    raise(SIGWINCH);
    t.present(s);
    std::string redraw = drain();
    EXPECT_NE(redraw.find("\x1b[2J"), std::string::npos);
    EXPECT_EQ(visible_text(redraw), std::string(400, 'W'));
}

// In a child process: takes the terminal, then gets the signal.
void start_and_raise(int fd, int sig) {
    rlimit no_core{};
    setrlimit(RLIMIT_CORE, &no_core);
    // A test started in the background inherits SIGINT and SIGQUIT ignored, and
    // the frontend rightly leaves ignored quit signals alone.
    signal(sig, SIG_DFL);
    terminal_frontend t(fd, fd, true);
    std::string error;
    if (!t.start(error)) _exit(1);
    raise(sig);
    _exit(2);
}

TEST_F(terminal_frontend_test, signals_restore_the_terminal_before_ending_the_process) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE}) {
        EXPECT_EXIT(start_and_raise(slave, sig), ::testing::KilledBySignal(sig), "") << strsignal(sig);
        EXPECT_TRUE(same_modes(modes(), original)) << strsignal(sig);
        drain();
    }
}

}  // namespace
}  // namespace pc
