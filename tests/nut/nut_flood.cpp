// nut_flood GWPC [ARGS...]: runs gwpc with its NUT server on a port of the host's
// choosing (--nut 127.0.0.1:0 is added) and, for as long as it runs, floods that
// server: clients that ask as fast as they can and read, one that asks and never
// reads, one that sends a line that never ends, garbage, and more connections than
// the server takes. Exits with gwpc's status, or 3 when the server answered nothing.
// With a trace digest beside it, this shows that clients cost the PC nothing.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum class kind { asker, silent_asker, endless_line, garbage, crowd };

struct flooder {
    kind k;
    int fd = -1;
    std::string in;
};

int connect_to(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void send_some(int fd, const std::string& text) { (void)::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: nut_flood GWPC [ARGS...]\n");
        return 2;
    }
    int err_pipe[2];
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) return 2;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(err_pipe[1], 2);
        std::vector<char*> args(argv + 1, argv + argc);
        std::string nut = "--nut", where = "127.0.0.1:0";
        args.push_back(nut.data());
        args.push_back(where.data());
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(err_pipe[1]);
    // gwpc's stderr passes through; its NUT line says the port.
    uint16_t port = 0;
    std::string err_text;
    std::vector<flooder> clients;
    long answers = 0, refusals = 0, errors = 0;
    int status = 0;
    bool done = false;
    unsigned seed = 1;
    std::string asking;
    for (int i = 0; i < 20; ++i) asking += "GET VAR gridward ups.status\nLIST VAR gridward\nGET VAR gridward battery.runtime\n";
    while (!done) {
        std::vector<pollfd> fds{{err_pipe[0], POLLIN, 0}};
        for (auto& c : clients) fds.push_back({c.fd, short(POLLIN | (c.k == kind::silent_asker ? 0 : POLLOUT)), 0});
        ::poll(fds.data(), fds.size(), 2);
        if (fds[0].revents) {
            char buf[4096];
            ssize_t n = ::read(err_pipe[0], buf, sizeof buf);
            if (n > 0) {
                (void)!::write(2, buf, size_t(n));
                err_text.append(buf, size_t(n));
                size_t at = err_text.find("NUT server on 127.0.0.1:");
                if (!port && at != std::string::npos)
                    port = uint16_t(std::atoi(err_text.c_str() + at + std::strlen("NUT server on 127.0.0.1:")));
            }
        }
        if (port && clients.empty()) {
            for (kind k : {kind::asker, kind::asker, kind::silent_asker, kind::endless_line, kind::garbage})
                clients.push_back({k, connect_to(port), {}});
            for (int i = 0; i < 40; ++i) clients.push_back({kind::crowd, connect_to(port), {}});
        }
        for (size_t i = 0; i < clients.size(); ++i) {
            flooder& c = clients[i];
            if (c.fd < 0) continue;
            char buf[65536];
            ssize_t n = c.k == kind::silent_asker ? -1 : ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) {
                c.in.append(buf, size_t(n));
                for (size_t nl; (nl = c.in.find('\n')) != std::string::npos; c.in.erase(0, nl + 1)) {
                    std::string line = c.in.substr(0, nl);
                    if (line.rfind("VAR gridward ", 0) == 0 || line.rfind("BEGIN LIST VAR", 0) == 0) ++answers;
                    else if (line.rfind("ERR ", 0) == 0) ++errors;
                    if (c.k == kind::crowd && line == "ERR ACCESS-DENIED") ++refusals;
                }
            } else if (n == 0) {
                // Closed by the server (a refused crowd member, an idle one): come again.
                ::close(c.fd);
                c.fd = connect_to(port);
                c.in.clear();
                continue;
            }
            switch (c.k) {
            case kind::asker:
            case kind::silent_asker: send_some(c.fd, asking); break;
            case kind::endless_line: send_some(c.fd, std::string(64, 'L')); break;
            case kind::garbage: {
                std::string junk(200, '\0');
                for (char& ch : junk) ch = char((seed = seed * 1103515245u + 12345u) >> 16);
                send_some(c.fd, junk);
                break;
            }
            case kind::crowd: break;
            }
        }
        if (::waitpid(pid, &status, WNOHANG) == pid) done = true;
    }
    for (auto& c : clients)
        if (c.fd >= 0) ::close(c.fd);
    std::printf("nut_flood: %ld answers, %ld errors, %ld refused connections\n", answers, errors, refusals);
    if (answers == 0 || refusals == 0) {
        std::fprintf(stderr, "nut_flood: the NUT server %s\n", answers == 0 ? "answered nothing" : "refused no one");
        return 3;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 4;
}
