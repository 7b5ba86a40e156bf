#pragma once
// A real gwpc for the VNC tests: headless in real time with its VNC server on a
// free loopback port and its control socket, on a drive of its own; scenario lines
// sent to it, and what it writes (snapshots, the screen as text) read back.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pc/boot/options.h"
#include "pc/devices/rgb_image.h"
#include "pc/front/png.h"
#include "tests/support/gwpc_binary.h"

namespace pc::testing {

inline void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

inline bool can_listen(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// A port free now with its web page's port (100 below) free too.
inline int free_vnc_port() {
    std::mt19937 pick(std::random_device{}());
    for (int i = 0; i < 200; ++i) {
        int port = 20000 + int(pick() % 40000);
        if (can_listen(port) && can_listen(vnc_web_port(port))) return port;
    }
    return 0;
}

class gwpc_process {
public:
    // `files` go into the program directory before the first boot.
    explicit gwpc_process(std::vector<std::pair<std::string, std::string>> files = {}) {
        char t[] = "/tmp/gw_vnc_XXXXXX";
        dir = ::mkdtemp(t);
        ::mkdir((dir + "/C").c_str(), 0755);
        ::mkdir((dir + "/C/GRIDWARD").c_str(), 0755);
        for (auto& [name, contents] : files) std::ofstream(dir + "/C/GRIDWARD/" + name, std::ios::binary) << contents;
        port = free_vnc_port();
    }
    ~gwpc_process() {
        if (control_ >= 0) ::close(control_);
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            int status;
            for (int i = 0; i < 300 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) pause_ms(10);
            if (::waitpid(pid, &status, WNOHANG) == 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
            }
        }
        std::string rm = "rm -rf '" + dir + "'";
        if (!keep) (void)std::system(rm.c_str());
    }

    // Starts gwpc with these options besides its own; false with a reason.
    bool start(std::vector<std::string> more, std::string& why) {
        std::string path = gwpc_binary();
        if (::access(path.c_str(), X_OK) != 0) return why = "no gwpc at " + path, false;
        if (!port) return why = "no free port", false;
        std::vector<std::string> args{path, "--drive", dir + "/C", "--frontend", "headless", "--vnc",
                                      std::to_string(port), "--control", dir + "/control"};
        args.insert(args.end(), more.begin(), more.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid = ::fork();
        if (pid == 0) {
            int null = ::open("/dev/null", O_RDWR);
            int err = ::open((dir + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(err, 2);
            ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s/control", dir.c_str());
        for (int i = 0; i < 1000; ++i) {
            int status;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return why = "gwpc ended: " + stderr_text(), false;
            }
            int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                control_ = fd;
                return true;
            }
            ::close(fd);
            pause_ms(10);
        }
        return why = "gwpc opened no control socket", false;
    }

    void send(const std::string& lines) { (void)::send(control_, lines.data(), lines.size(), MSG_NOSIGNAL); }

    // The screen as the `snapshot` verb writes it, once the lines before it have run.
    bool snapshot(rgb_image& out, int limit_ms = 60000) {
        std::string file = dir + "/shot" + std::to_string(++files_) + ".png";
        send("snapshot " + file + "\n");
        std::string error;
        for (int waited = 0; waited < limit_ms; waited += 20) {
            if (::access(file.c_str(), F_OK) == 0 && read_png(file, out, error)) return true;
            pause_ms(20);
        }
        return false;
    }
    // The screen as text (`screen`), once the lines before it have run.
    std::string screen(int limit_ms = 60000) {
        std::string file = dir + "/screen" + std::to_string(++files_) + ".txt";
        send("screen " + file + "\n");
        for (int waited = 0; waited < limit_ms; waited += 20) {
            std::ifstream in(file);
            std::stringstream text;
            text << in.rdbuf();
            std::string s = text.str();
            if (std::count(s.begin(), s.end(), '\n') >= 25) return s;
            pause_ms(20);
        }
        return {};
    }
    // Polls the screen until it shows `text`; false when it does not within the limit.
    bool wait_for(const std::string& text, int limit_ms = 10000) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
        while (std::chrono::steady_clock::now() < until)
            if (screen().find(text) != std::string::npos) return true;
        return false;
    }
    std::string stderr_text() const {
        std::ifstream in(dir + "/stderr");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string dir;
    int port = 0;
    bool keep = false;  // the directory stays for a person to look at
    pid_t pid = -1;

private:
    int control_ = -1;
    int files_ = 0;
};

}  // namespace pc::testing
