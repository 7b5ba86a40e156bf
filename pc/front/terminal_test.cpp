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
