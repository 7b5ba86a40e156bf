#pragma once
// A real gwpc for the tests of what the host sees of it: started in a directory of
// its own (drive C: in DIR/C) with the words given, its standard output and error
// in files, sent signals, waited for with a limit, and ended with its process group
// if a test leaves it running. It reads no option file of the user's.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/gwpc_binary.h"

namespace pc::testing {

inline std::string slurp_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A fresh directory with an empty drive C: in it, removed with all it holds.
struct gwpc_dir {
    std::string path;
    gwpc_dir() {
        char t[] = "/tmp/gwpc_host_XXXXXX";
        path = ::mkdtemp(t);
        ::mkdir((path + "/C").c_str(), 0755);
        ::mkdir((path + "/C/GRIDWARD").c_str(), 0755);
    }
    ~gwpc_dir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string drive() const { return path + "/C"; }
    std::string file(const std::string& relative) const { return path + "/" + relative; }
    void write(const std::string& relative, const std::string& contents) const {
        std::ofstream(file(relative), std::ios::binary) << contents;
    }
    std::string read(const std::string& relative) const { return slurp_file(file(relative)); }
};

class gwpc_child {
public:
    // `words` after the binary's name ("--no-config" goes first); `stdin_fd` is the
    // child's standard input (/dev/null when -1), and the same terminal its output
    // when `tty` is set.
    gwpc_child(const gwpc_dir& dir, std::vector<std::string> words, int stdin_fd = -1, bool tty = false)
        : out_(dir.file("gwpc.out")), err_(dir.file("gwpc.err")) {
        std::vector<std::string> args{gwpc_binary(), "--no-config"};
        args.insert(args.end(), words.begin(), words.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::string home = dir.path;
        pid_ = ::fork();
        if (pid_ == 0) {
            // A session of its own on the terminal it is given, else a process group.
            if (tty) ::setsid();
            else ::setpgid(0, 0);
            // A test started in the background has SIGINT and SIGQUIT ignored: a
            // service manager's gwpc has them as they come.
            for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) ::signal(sig, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            if (::chdir(home.c_str()) != 0) ::_exit(126);
            int in = stdin_fd >= 0 ? stdin_fd : ::open("/dev/null", O_RDONLY);
            ::dup2(in, 0);
            if (tty) {
                ::ioctl(in, TIOCSCTTY, 0);
                ::dup2(in, 1);
            } else {
                ::dup2(::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
            }
            ::dup2(::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~gwpc_child() {
        if (pid_ <= 0) return;
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    gwpc_child(const gwpc_child&) = delete;
    gwpc_child& operator=(const gwpc_child&) = delete;

    pid_t pid() const { return pid_; }
    void signal(int sig) const { ::kill(pid_, sig); }
    // Its exit status once it has ended within `limit`: -1 for none (it is then
    // killed), 128 + the signal for one that ended it.
    // `meanwhile` runs between the looks (a test that drains a terminal).
    template <class F = void (*)()>
    int wait(std::chrono::milliseconds limit, F meanwhile = [] {}) {
        auto until = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            meanwhile();
            if (std::chrono::steady_clock::now() > until) {
                ::kill(-pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
                pid_ = -1;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = -1;
        if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string out() const { return slurp_file(out_); }
    std::string err() const { return slurp_file(err_); }

private:
    pid_t pid_ = -1;
    std::string out_, err_;
};

}  // namespace pc::testing
