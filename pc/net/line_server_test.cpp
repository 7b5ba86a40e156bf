// The line server with real sockets on loopback: answers in order, the bounds on
// clients, lines, idle time and unread answers, and an orderly end. The test serves
// the server itself, between its own reads and writes.
#include "pc/net/line_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pc::net {
namespace {

using clock_type = std::chrono::steady_clock;

// Answers each line with "you said X"; "bye" ends the conversation.
struct echo_client : line_client {
    bool line(const std::string& text, std::string& answer) override {
        answer = "you said " + text + "\n";
        return text == "bye";
    }
    void too_long(std::string& answer) override { answer = "too long\n"; }
};

struct net_line_server : ::testing::Test {
    machine m{cpu_model::i386, time_mode::virtual_time};
    line_limits limits;
    std::unique_ptr<line_server> server;
    clock_type::time_point now = clock_type::now();
    std::vector<int> fds;

    void start() {
        server = std::make_unique<line_server>(
            m, limits, [](const std::string&) { return std::make_unique<echo_client>(); }, "FULL");
        server->set_clock([this] { return now; });
        std::string error;
        listen_address a;
        ASSERT_TRUE(server->listen(a, error)) << error;
        ASSERT_NE(server->port(), 0);
    }
    void TearDown() override {
        for (int fd : fds) ::close(fd);
    }
    int connect_one() {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(server->port());
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        fds.push_back(fd);
        return fd;
    }
    void send_text(int fd, const std::string& text) {
        ASSERT_EQ(::send(fd, text.data(), text.size(), MSG_NOSIGNAL), ssize_t(text.size()));
    }
    // Serves until `fd` has `count` lines to read (or closed, or 5 s passed).
    std::string read_lines(int fd, size_t count) {
        std::string got;
        auto until = clock_type::now() + std::chrono::seconds(5);
        while (size_t(std::count(got.begin(), got.end(), '\n')) < count && clock_type::now() < until) {
            server->serve();
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0) continue;
            char buf[4096];
            ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n == 0) break;
            if (n > 0) got.append(buf, size_t(n));
        }
        return got;
    }
    // True when the server closed `fd` within a second of serving.
    bool closed(int fd) {
        auto until = clock_type::now() + std::chrono::seconds(2);
        while (clock_type::now() < until) {
            server->serve();
            char buf[256];
            ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n == 0) return true;
            if (n < 0 && errno != EAGAIN) return true;
            ::usleep(1000);
        }
        return false;
    }
};

TEST_F(net_line_server, lines_are_answered_in_order_and_a_long_one_is_refused_whole) {
    limits.line_max = 16;
    start();
    int fd = connect_one();
    send_text(fd, "one\r\ntwo\n" + std::string(40, 'x') + "\nthree\nfo");
    send_text(fd, "ur\n");
    EXPECT_EQ(read_lines(fd, 5), "you said one\nyou said two\ntoo long\nyou said three\nyou said four\n");
    EXPECT_EQ(server->clients(), 1u);
}

TEST_F(net_line_server, an_ending_answer_goes_out_and_what_follows_is_not_answered) {
    start();
    int fd = connect_one();
    send_text(fd, "bye\nafter\n");
    EXPECT_EQ(read_lines(fd, 2), "you said bye\n");
    EXPECT_TRUE(closed(fd));
    EXPECT_EQ(server->clients(), 0u);
}

TEST_F(net_line_server, a_client_that_stops_sending_still_gets_its_answers) {
    start();
    int fd = connect_one();
    send_text(fd, "last\n");
    ::shutdown(fd, SHUT_WR);
    EXPECT_EQ(read_lines(fd, 1), "you said last\n");
    EXPECT_TRUE(closed(fd));
}

TEST_F(net_line_server, one_client_too_many_gets_the_refusal_and_is_closed) {
    limits.clients = 3;
    start();
    for (int i = 0; i < 3; ++i) connect_one();
    int extra = connect_one();
    EXPECT_EQ(read_lines(extra, 1), "FULL\n");
    EXPECT_TRUE(closed(extra));
    EXPECT_EQ(server->clients(), 3u);
    // Room again when one leaves.
    ::close(fds[0]);
    fds.erase(fds.begin());
    for (int i = 0; i < 20 && server->clients() == 3; ++i) {
        server->serve();
        ::usleep(1000);
    }
    int again = connect_one();
    send_text(again, "hello\n");
    EXPECT_EQ(read_lines(again, 1), "you said hello\n");
}

TEST_F(net_line_server, a_client_that_says_nothing_for_the_idle_time_is_closed) {
    limits.idle = std::chrono::milliseconds(60000);
    start();
    int quiet = connect_one(), talking = connect_one();
    server->serve();
    now += std::chrono::seconds(40);
    send_text(talking, "still here\n");
    EXPECT_EQ(read_lines(talking, 1), "you said still here\n");
    now += std::chrono::seconds(21);
    EXPECT_TRUE(closed(quiet));
    EXPECT_EQ(server->clients(), 1u);
    now += std::chrono::seconds(40);
    EXPECT_TRUE(closed(talking));
}

// A client that floods requests and reads nothing: its answers wait up to the
// bound, its further requests wait in its own socket, and nothing is lost once it
// reads.
TEST_F(net_line_server, a_client_that_does_not_read_costs_a_bounded_amount) {
    limits.waiting_max = 4096;
    start();
    int fd = connect_one();
    std::string request = "0123456789\n";  // answered with 20 bytes
    int sent = 0;
    for (int round = 0; round < 200; ++round) {
        std::string burst;
        for (int i = 0; i < 50; ++i) burst += request;
        ssize_t n = ::send(fd, burst.data(), burst.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) sent += int(n);
        server->serve();
        EXPECT_LE(server->unsent(), limits.waiting_max + 1024 / request.size() * 20 + 20);
    }
    int lines = sent / int(request.size());
    std::string got = read_lines(fd, size_t(lines));
    EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), lines);
}

}  // namespace
}  // namespace pc::net
