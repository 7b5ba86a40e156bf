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

#include "pc/front/notices.h"
#include "pc/front/terminal_test_text.h"

namespace pc {
namespace {

using terminal_test_text::blank_screen;
using terminal_test_text::visible_text;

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
    // What fits, and on the last row why the rest is not there.
    EXPECT_EQ(visible_text(redraw), std::string(360, 'W') + "Terminal too small (40x10 of 80x25): the");
}

// A terminal smaller than the screen is told so on its last row, at start and at
// every change of size; once the screen fits, that is said too, below it.
TEST_F(terminal_frontend_test, a_terminal_too_small_for_the_screen_says_so_and_again_when_it_grows) {
    set_size(20, 60);
    terminal_frontend t(slave, slave, false);
    std::string error;
    ASSERT_TRUE(t.start(error)) << error;
    text_screen s = blank_screen();
    drain();
    t.present(s);
    std::string said = visible_text(drain());
    EXPECT_NE(said.find("Terminal too small (60x20 of 80x25): the rest is cut off"), std::string::npos)
        << said;
    set_size(24, 79);
    raise(SIGWINCH);
    t.present(s);
    said = visible_text(drain());
    EXPECT_NE(said.find("Terminal too small (79x24 of 80x25)"), std::string::npos) << said;
    set_size(30, 100);
    raise(SIGWINCH);
    t.present(s);
    std::string out = drain();
    EXPECT_NE(visible_text(out).find("Terminal 100x30: the whole 80x25 screen is shown"), std::string::npos) << out;
    EXPECT_NE(out.find("\x1b[26;1H\x1b[0;7mTerminal 100x30"), std::string::npos)
        << "below the screen, which it does not cover";
}

// gwpc's notices, on this terminal: held in view before the screen covers them
// (a key ends the hold early and still reaches the PC), one that comes while the
// screen is up on its message line, and all of them again when the terminal is
// given back. Without a hold the screen comes at once.
TEST_F(terminal_frontend_test, notices_are_held_before_the_screen_shown_on_it_and_written_again_after) {
    notice_board board;
    board.shown_elsewhere = [](const std::string&) {};  // kept off the test's own stderr
    board.say("COM1 is the pseudo-terminal /dev/pts/99 (link /tmp/ups)");
    board.say("drive C: is the new directory /tmp/c");
    board.shown_elsewhere = nullptr;
    using std::chrono::milliseconds;
    auto started_in = [&](terminal_frontend& t, milliseconds hold) {
        t.keep_notices(board, hold);
        auto t0 = std::chrono::steady_clock::now();
        std::string error;
        EXPECT_TRUE(t.start(error)) << error;
        return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - t0);
    };
    {
        terminal_frontend t(slave, slave, false, slave);
        EXPECT_GE(started_in(t, milliseconds(300)), milliseconds(290));
        drain();
        board.say("VNC server on 127.0.0.1:5900");
        t.present(blank_screen());
        std::string shown = visible_text(drain());
        EXPECT_NE(shown.find("gwpc: VNC server on 127.0.0.1:5900"), std::string::npos) << shown;
        t.stop();
        std::string after = drain();
        size_t left = after.find("\x1b[?1049l");
        ASSERT_NE(left, std::string::npos);
        EXPECT_EQ(after.substr(left + 8).substr(after.substr(left + 8).find("gwpc")),
                  "gwpc: COM1 is the pseudo-terminal /dev/pts/99 (link /tmp/ups)\r\n"
                  "gwpc: drive C: is the new directory /tmp/c\r\ngwpc: VNC server on 127.0.0.1:5900\r\n");
    }
    {
        terminal_frontend t(slave, slave, false, slave);
        type("x");
        EXPECT_LT(started_in(t, milliseconds(10000)), milliseconds(5000)) << "a key ends the hold";
        recording_sink sink;
        read_events(t, sink, 1);
        EXPECT_EQ(sink.keys, std::vector<uint16_t>{0x2D78});
        t.stop();
        drain();
    }
    {
        terminal_frontend t(slave, slave, false, slave);
        EXPECT_LT(started_in(t, milliseconds(0)), milliseconds(200));
        t.stop();
        drain();
    }
    {
        // Standard error elsewhere: nothing held, nothing written again here.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        terminal_frontend t(slave, slave, false, fds[1]);
        EXPECT_LT(started_in(t, milliseconds(10000)), milliseconds(5000));
        t.stop();
        EXPECT_EQ(drain().find("gwpc:"), std::string::npos);
        close(fds[0]);
        close(fds[1]);
    }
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
