// The host's ends of a serial cable: a host serial device (played here by a
// pseudo-terminal pair) that follows the program's line settings, a new
// pseudo-terminal that a host program opens, and raw TCP on loopback. The host
// side is polled with short bounded waits; the PC runs in virtual time except
// where a host program must answer it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "pc/devices/com_ports.h"
#include "pc/devices/pty_line.h"
#include "pc/devices/tcp_line.h"
#include "pc/devices/tty_line.h"
#include "tests/devices/serial_program.h"
#include "tests/support/test_pc.h"

namespace pc::devices {
namespace {

using clock_type = std::chrono::steady_clock;

// Reads from `fd` until `want` bytes came or a second of host time passed.
std::string read_host(int fd, size_t want) {
    std::string got;
    auto until = clock_type::now() + std::chrono::seconds(1);
    while (got.size() < want && clock_type::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        char buf[64];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) got.append(buf, size_t(n));
    }
    return got;
}

// A bare PC with one UART whose cable leads to `far`.
struct host_bench {
    machine m{cpu_model::i386, time_mode::virtual_time};
    uart u{m, "COM1", 0x3F8};
    host_bench() { m.out(0x21, 0xFF); }
    void set_format(uint16_t divisor, uint8_t frame) {
        m.out(0x3FB, 0x80);
        m.out(0x3F8, uint8_t(divisor));
        m.out(0x3F9, uint8_t(divisor >> 8));
        m.out(0x3FB, frame);
    }
    void send(const std::string& text) {
        for (char c : text) {
            while (!(m.in(0x3FD) & 0x20)) m.relax();
            m.out(0x3F8, uint8_t(c));
        }
        while (!(m.in(0x3FD) & 0x40)) m.relax();
    }
    // Lets the PC run until `done`, at most a second of host time.
    template <class F>
    void wait_until(F done) {
        auto until = clock_type::now() + std::chrono::seconds(1);
        while (!done() && clock_type::now() < until) {
            m.relax();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // What the port receives within a second of host time.
    std::string receive(size_t want) {
        std::string got;
        auto until = clock_type::now() + std::chrono::seconds(1);
        while (got.size() < want && clock_type::now() < until) {
            m.relax();
            if (m.in(0x3FD) & 0x01) got += char(m.in(0x3F8));
        }
        return got;
    }
};

TEST(line_tty, follows_the_programs_settings_and_carries_bytes_both_ways) {
    int controller = -1, terminal = -1;
    char name[256];
    ASSERT_EQ(::openpty(&controller, &terminal, name, nullptr, nullptr), 0);
    host_bench b;
    tty_line tty(b.m, name);
    std::string error;
    ASSERT_TRUE(tty.open(error)) << error;
    b.u.connect(&tty);

    // A pseudo-terminal keeps the rate and stop bits it is given (it forces 8 bits
    // without parity; the frame bits are checked on the settings themselves below).
    struct row {
        uint16_t divisor;
        uint8_t frame;
        speed_t speed;
        tcflag_t two_stops;
    };
    for (row r : {row{48, 0x1E, B2400, CSTOPB}, row{96, 0x03, B1200, 0}, row{7, 0x0B, B19200, 0}}) {
        b.set_format(r.divisor, r.frame);
        termios t{};
        ASSERT_EQ(::tcgetattr(terminal, &t), 0);
        EXPECT_EQ(::cfgetospeed(&t), r.speed) << int(r.frame);
        EXPECT_EQ(t.c_cflag & CSTOPB, r.two_stops) << int(r.frame);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u) << "raw bytes";
    }
    b.send("AT\r");
    EXPECT_EQ(read_host(controller, 3), "AT\r");
    ASSERT_EQ(::write(controller, "OK\r\n", 4), 4);
    EXPECT_EQ(b.receive(4), "OK\r\n");
    // A pseudo-terminal has no modem lines: the far end counts as ready.
    EXPECT_EQ(b.m.in(0x3FE) & 0xB0, 0xB0);
    b.u.connect(nullptr);
    ::close(controller);
    ::close(terminal);
}

TEST(line_tty, the_frame_bits_become_termios_flags) {
    struct row {
        uint8_t frame;
        tcflag_t set, clear;
    };
    for (row r : {row{0x03, CS8, PARENB | CSTOPB}, row{0x1E, CS7 | PARENB | CSTOPB, PARODD},
                  row{0x0A, CS7 | PARENB | PARODD, CSTOPB}, row{0x00, CS5, PARENB | CSTOPB},
                  row{0x2B, CS8 | PARENB | PARODD | CMSPAR, CSTOPB}}) {
        termios t{};
        t.c_cflag = PARENB | PARODD | CSTOPB | CS6;
        apply_line_format(t, line_format{96, r.frame});
        EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB | CMSPAR), r.set) << int(r.frame);
        EXPECT_EQ(t.c_cflag & r.clear, 0u) << int(r.frame);
        EXPECT_EQ(::cfgetospeed(&t), B1200);
    }
}

TEST(line_tty, a_device_that_is_not_there_is_reported) {
    testing::test_pc t([](pc_config& c) { c.com[1] = "tty:/dev/no-such-serial-port"; });
    EXPECT_NE(t.pc().com.errors().find("COM2 tty:/dev/no-such-serial-port: cannot open"), std::string::npos)
        << t.pc().com.errors();
    EXPECT_NE(t.pc().com.port(1), nullptr) << "the UART is there, with nothing on its cable";
}

TEST(line_pty, a_host_program_on_the_pseudo_terminal_answers_a_program_in_the_pc) {
    testing::test_pc t([](pc_config& c) {
        c.com[1] = "pty";
        c.time = time_mode::real_time;
    });
    pty_line* pty = t.pc().com.pty(1);
    ASSERT_NE(pty, nullptr) << t.pc().com.errors();
    std::string named;
    t.pc().m.log.listener = [&](const std::string& line) {
        if (line.find(" COM2 pty ") != std::string::npos) named = line;
    };
    ASSERT_EQ(pty->path().rfind("/dev/", 0), 0u) << pty->path();
    std::string heard_by_host, answer;
    // The host program: waits for a line, answers it.
    std::thread host([&, path = pty->path()] {
        int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
        if (fd < 0) return;
        heard_by_host = read_host(fd, 5);
        if (heard_by_host == "PING\r") (void)!::write(fd, "PONG\r", 5);
        ::close(fd);
    });
    t.add_program("PING", [&](int, char**) {
        testing::serial_program port(1);
        port.open();
        port.send("PING\r");
        port.wait_for(4, 36);  // two seconds at most
        answer = port.received;
        port.close();
        return 0;
    });
    int status = t.run("wait-prompt\ntype \"ping\\r\"\nwait-prompt 10s\n");
    host.join();
    ASSERT_EQ(status, 0) << t.failure();
    EXPECT_EQ(heard_by_host, "PING\r");
    EXPECT_EQ(answer, "PONG\r");
    EXPECT_NE(named.find(pty->path()), std::string::npos) << "the trace names the path: " << named;
}

std::string link_target(const std::string& link) {
    char target[4096];
    ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    return n < 0 ? std::string() : std::string(target, size_t(n));
}

// pty:LINK: the pseudo-terminal is also at LINK, a symbolic link a far end opens
// without reading gwpc's stderr. An old link is replaced; a file, a folder or a
// missing folder are refused with the reason; the link goes at the end unless
// something else has been put in its place.
TEST(line_pty, a_link_leads_to_the_pseudo_terminal_and_goes_with_it) {
    char tmpl[] = "/tmp/gw_pty_link_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    struct row {
        const char* what;
        std::function<void(const std::string& link)> before;
        const char* error;  // empty: the link is made
    };
    const row rows[] = {
        {"nothing there", [](const std::string&) {}, ""},
        {"an old link", [](const std::string& l) { ASSERT_EQ(::symlink("/dev/pts/9999", l.c_str()), 0); }, ""},
        {"a plain file", [](const std::string& l) { std::ofstream(l) << "keep me"; },
         "it exists and is not a symbolic link"},
        {"a folder", [](const std::string& l) { ASSERT_EQ(::mkdir(l.c_str(), 0755), 0); },
         "it exists and is not a symbolic link"},
    };
    int n = 0;
    for (const row& r : rows) {
        std::string link = dir + "/com" + std::to_string(++n);
        r.before(link);
        machine m{cpu_model::i386, time_mode::virtual_time};
        std::string error;
        {
            pty_line pty(m, link);
            bool opened = pty.open(error);
            if (*r.error) {
                EXPECT_FALSE(opened) << r.what;
                EXPECT_EQ(error, "cannot make the link " + link + ": " + r.error) << r.what;
                continue;
            }
            ASSERT_TRUE(opened) << r.what << ": " << error;
            EXPECT_EQ(link_target(link), pty.path()) << r.what;
            EXPECT_NE(pty.describe().find("(link " + link + ")"), std::string::npos) << pty.describe();
            // A far end that opens the link reaches the pty.
            int far = ::open(link.c_str(), O_RDWR | O_NOCTTY);
            ASSERT_GE(far, 0) << r.what;
            ::close(far);
        }
        struct stat st {};
        EXPECT_NE(::lstat(link.c_str(), &st), 0) << r.what << ": the link outlived its pty";
    }
    std::ifstream kept(dir + "/com3");
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "keep me") << "a file in the link's place is never touched";
    {
        machine m{cpu_model::i386, time_mode::virtual_time};
        std::string error;
        pty_line missing(m, dir + "/no/such/folder/com1");
        EXPECT_FALSE(missing.open(error));
        EXPECT_EQ(error, "cannot make the link " + dir + "/no/such/folder/com1: No such file or directory");
        // Someone else's link in its place by the end stays.
        std::string link = dir + "/taken";
        pty_line pty(m, link);
        ASSERT_TRUE(pty.open(error)) << error;
        ASSERT_EQ(::unlink(link.c_str()), 0);
        ASSERT_EQ(::symlink("/dev/null", link.c_str()), 0);
    }
    EXPECT_EQ(link_target(dir + "/taken"), "/dev/null");
    std::string rm = "rm -rf '" + dir + "'";
    (void)std::system(rm.c_str());
}

uint16_t free_port() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

int connect_to(uint16_t port) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

TEST(line_tcp, listen_and_connect_carry_raw_bytes_and_dcd_shows_the_connection) {
    for (bool listening : {true, false}) {
        uint16_t port = free_port();
        int server = -1;
        if (!listening) {
            server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(port);
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
            ::listen(server, 1);
        }
        host_bench b;
        tcp_line line(b.m, "127.0.0.1", port, listening);
        std::string error;
        ASSERT_TRUE(line.open(error)) << error;
        b.u.connect(&line);
        b.set_format(96, 0x03);
        int peer = listening ? connect_to(port) : ::accept(server, nullptr, nullptr);
        ASSERT_GE(peer, 0);
        auto dcd = [&] { return bool(b.m.in(0x3FE) & 0x80); };
        b.wait_until(dcd);
        EXPECT_EQ(b.m.in(0x3FE) & 0xA0, 0xA0) << "DSR and DCD while connected";
        b.send(std::string("\x00\xFF+", 3));
        EXPECT_EQ(read_host(peer, 3), std::string("\x00\xFF+", 3));
        ASSERT_EQ(::write(peer, "ok", 2), 2);
        EXPECT_EQ(b.receive(2), "ok");
        if (server >= 0) ::close(server);  // or the line connects again at once
        ::close(peer);
        b.wait_until([&] { return !dcd(); });
        EXPECT_FALSE(dcd()) << "DCD drops when the host side closes";
        b.u.connect(nullptr);
    }
}

TEST(line_tcp, only_loopback_addresses_are_allowed) {
    machine m{cpu_model::i386, time_mode::virtual_time};
    tcp_line line(m, "192.0.2.1", 4000, false);
    std::string error;
    EXPECT_FALSE(line.open(error));
    EXPECT_NE(error.find("loopback"), std::string::npos) << error;
    std::string host;
    uint16_t port = 0;
    EXPECT_TRUE(parse_host_port("localhost:5000", true, host, port));
    EXPECT_EQ(host, "localhost");
    EXPECT_EQ(port, 5000);
    EXPECT_FALSE(parse_host_port("5000", true, host, port));
    EXPECT_FALSE(parse_host_port("host:0", true, host, port));
    EXPECT_TRUE(parse_host_port("7001", false, host, port));
}

}  // namespace
}  // namespace pc::devices
