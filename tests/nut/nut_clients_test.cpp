// NUT's own clients against gwpc's NUT server: upsc reads gwlog's UPS through a
// mains failure to gwlog's shutdown, and upsmon, a secondary logged in with a
// users file, is told ONBATT, LOWBATT and FSD and runs its shutdown command when
// gwlog activates its shutdown. Real time: gwpc runs headless on the host clock and
// gwlog polls every 10 s, so each case takes about a minute, with generous bounds.
// Skipped with a message where nut-client is not installed.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/cnf_record.h"
#include "tests/support/gwpc_binary.h"

namespace pc {
namespace {

using clock_type = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void spit(const std::string& path, const std::string& text, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary) << text;
    ::chmod(path.c_str(), mode);
}

// A program on the PATH (or by its path), or "".
std::string program(const std::string& name) {
    if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0 ? name : "";
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string d; std::getline(dirs, d, ':');)
        if (::access((d + "/" + name).c_str(), X_OK) == 0) return d + "/" + name;
    return "";
}

// A program this test started, in a process group of its own, ended with it.
struct child {
    pid_t pid = -1;
    bool start(const std::vector<std::string>& args, const std::string& output,
               const std::vector<std::string>& env = {}) {
        std::vector<std::string> a = args;
        std::vector<char*> argv;
        for (auto& s : a) argv.push_back(s.data());
        argv.push_back(nullptr);
        pid = ::fork();
        if (pid == 0) {
            ::setpgid(0, 0);
            int null = ::open("/dev/null", O_RDONLY);
            int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(null, 0);
            ::dup2(out, 1);
            ::dup2(out, 2);
            for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return pid > 0;
    }
    bool running() {
        if (pid <= 0) return false;
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) pid = -1;
        return pid > 0;
    }
    ~child() {
        if (!running()) return;
        ::kill(-pid, SIGTERM);
        auto until = clock_type::now() + 5s;
        while (running() && clock_type::now() < until) std::this_thread::sleep_for(10ms);
        if (running()) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// A program run to its end (at most 10 s): its exit status, what it printed.
struct ran {
    int status = -1;
    std::string out, err;
};
ran run(const std::vector<std::string>& args, const std::string& dir) {
    ran r;
    std::string out = dir + "/run.out", err = dir + "/run.err";
    std::vector<std::string> a = args;
    std::vector<char*> argv;
    for (auto& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    auto until = clock_type::now() + 10s;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (clock_type::now() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(5ms);
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

// gwpc in real time, headless, with its NUT server on a port of the host's choosing
// and a control socket; GRIDWARD.CNF with a runtime threshold of 8 minutes, so the
// simulated UPS's own low-runtime alarm (at 5) stays out of the way.
struct nut_pc {
    std::string dir, skip;
    child gwpc;
    uint16_t port = 0;
    int control = -1;

    explicit nut_pc(const std::string& users = "") {
        char tmpl[] = "/tmp/gw_nut_clients_XXXXXX";
        dir = ::mkdtemp(tmpl);
        ::mkdir((dir + "/C").c_str(), 0755);
        ::mkdir((dir + "/C/GRIDWARD").c_str(), 0755);
        cnf_record cnf;
        cnf_set_defaults(cnf);
        cnf.runtime_threshold = 8;
        uint8_t bytes[cnf_file_size];
        cnf_encode(cnf, bytes);
        spit(dir + "/C/GRIDWARD/GRIDWARD.CNF", std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
        std::vector<std::string> args{testing::gwpc_binary(), "--frontend", "headless", "--time",  "real", "--drive",
                                      dir + "/C",  "--nut",      "127.0.0.1:0", "--control", dir + "/control"};
        if (!users.empty()) {
            spit(dir + "/users", users, 0600);
            args.insert(args.end(), {"--nut-users", dir + "/users"});
        }
        if (::access(args[0].c_str(), X_OK) != 0) {
            skip = "no gwpc at " + args[0];
            return;
        }
        gwpc.start(args, dir + "/gwpc.log");
        const std::string said = "NUT server on 127.0.0.1:";
        for (auto until = clock_type::now() + 20s; clock_type::now() < until && !port; std::this_thread::sleep_for(20ms)) {
            std::string log = slurp(dir + "/gwpc.log");
            size_t at = log.find(said);
            if (at != std::string::npos && log.find(',', at) != std::string::npos)
                port = uint16_t(std::atoi(log.c_str() + at + said.size()));
        }
        if (!port) {
            skip = "gwpc did not start its NUT server: " + slurp(dir + "/gwpc.log");
            return;
        }
        control = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::string path = dir + "/control";
        std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
        for (auto until = clock_type::now() + 10s; clock_type::now() < until; std::this_thread::sleep_for(20ms))
            if (::connect(control, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return;
        skip = "no control socket";
    }
    ~nut_pc() {
        if (control >= 0) {
            say("quit");
            ::close(control);
        }
        for (auto until = clock_type::now() + 5s; gwpc.running() && clock_type::now() < until;)
            std::this_thread::sleep_for(10ms);
        std::string cmd = "rm -rf '" + dir + "'";
        (void)!std::system(cmd.c_str());
    }
    // A scenario line for the running PC.
    void say(const std::string& line) {
        std::string l = line + "\n";
        ASSERT_EQ(::send(control, l.data(), l.size(), MSG_NOSIGNAL), ssize_t(l.size()));
    }
    std::string ups() const { return "gridward@127.0.0.1:" + std::to_string(port); }
    // What `upsc gridward@... VAR` prints, or its error line.
    std::string upsc(const std::string& var) {
        ran r = run({program("upsc"), ups(), var}, dir);
        if (r.status == 0) return trimmed(r.out);
        size_t at = r.err.find("Error: ");
        return at == std::string::npos ? "(" + trimmed(r.err) + ")" : trimmed(r.err.substr(at));
    }
    // One request on a connection of its own, and the answer's first line.
    std::string ask(const std::string& request) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::string got;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            std::string l = request + "\n";
            (void)::send(fd, l.data(), l.size(), MSG_NOSIGNAL);
            auto until = clock_type::now() + 5s;
            while (got.find('\n') == std::string::npos && clock_type::now() < until) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0) continue;
                char buf[512];
                ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0) break;
                got.append(buf, size_t(n));
            }
        }
        ::close(fd);
        return got.substr(0, got.find('\n'));
    }
    // Polls `probe` every 200 ms until it gives `want` (within `limit`); each new
    // answer is kept in `seen`.
    bool wait_for(const std::function<std::string()>& probe, const std::function<bool(const std::string&)>& want,
                  std::chrono::seconds limit, std::vector<std::string>* seen = nullptr) {
        for (auto until = clock_type::now() + limit; clock_type::now() < until; std::this_thread::sleep_for(200ms)) {
            std::string s = probe();
            if (seen && (seen->empty() || seen->back() != s)) seen->push_back(s);
            if (want(s)) return true;
        }
        return false;
    }
};

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += "[" + x + "] ";
    return s;
}

TEST(nut_clients, upsc_reads_gwlog_from_a_mains_failure_to_its_shutdown) {
    if (program("upsc").empty()) GTEST_SKIP() << "upsc is not installed (Debian package nut-client)";
    nut_pc pc;
    if (!pc.skip.empty()) GTEST_SKIP() << pc.skip;
    std::string dir = pc.dir;
    // No gwlog yet.
    EXPECT_EQ(pc.upsc("ups.status"), "Error: Driver not connected");
    ran listed = run({program("upsc"), "-l", "127.0.0.1:" + std::to_string(pc.port)}, dir);
    EXPECT_EQ(trimmed(listed.out), "gridward") << listed.err;

    // An alarm from the start, so that ups.alarm is listed too.
    pc.say("ups alarm 0400");
    pc.say("wait-prompt 30s");
    pc.say("type \"gwlog\\r\"");
    std::vector<std::string> seen;
    auto status = [&] { return pc.upsc("ups.status"); };
    auto is = [](const char* want) { return [want](const std::string& s) { return s == want; }; };
    ASSERT_TRUE(pc.wait_for(status, is("OL ALARM"), 60s, &seen)) << joined(seen);

    ran all = run({program("upsc"), pc.ups()}, dir);
    ASSERT_EQ(all.status, 0) << all.err;
    std::map<std::string, std::string> vars;
    std::stringstream lines(all.out);
    for (std::string l; std::getline(lines, l);)
        if (size_t at = l.find(": "); at != std::string::npos) vars[l.substr(0, at)] = l.substr(at + 2);
    for (const char* name : {"device.type", "device.mfr", "device.model", "ups.mfr", "ups.model", "driver.name",
                             "input.voltage", "output.voltage", "battery.voltage", "battery.runtime",
                             "battery.runtime.low", "ups.temperature", "ups.load", "ups.delay.shutdown",
                             "ups.alarm", "ups.status"})
        EXPECT_EQ(vars.count(name), 1u) << name << " in\n" << all.out;
    EXPECT_EQ(vars["device.type"], "ups");
    EXPECT_EQ(vars["driver.name"], "gwlog");
    EXPECT_EQ(vars["battery.runtime.low"], "480");
    EXPECT_EQ(vars["ups.delay.shutdown"], "120");
    EXPECT_EQ(vars["ups.alarm"], "High Battery");

    pc.say("ups alarm 0");
    ASSERT_TRUE(pc.wait_for(status, is("OL"), 30s, &seen)) << joined(seen);
    pc.say("ups mains off");
    ASSERT_TRUE(pc.wait_for(status, is("OB"), 30s, &seen)) << joined(seen);
    pc.say("ups runtime 7");
    ASSERT_TRUE(pc.wait_for(status, is("OB LB"), 30s, &seen)) << joined(seen);
    ASSERT_TRUE(pc.wait_for(status, [](const std::string& s) { return s.find("FSD") != std::string::npos; }, 30s,
                            &seen))
        << joined(seen);
    EXPECT_EQ(seen.back(), "FSD OB LB");
    // Every status in its order, whatever errors came before gwlog's first poll.
    std::vector<std::string> readings;
    for (const std::string& s : seen)
        if (s.rfind("Error", 0) != 0) readings.push_back(s);
    EXPECT_EQ(readings, (std::vector<std::string>{"OL ALARM", "OL", "OB", "OB LB", "FSD OB LB"})) << joined(seen);
    EXPECT_NE(slurp(dir + "/C/GRIDWARD/PWR_LOG.TXT").find("Shutdown Activated."), std::string::npos);
}

TEST(nut_clients, upsmon_as_a_secondary_shuts_down_when_gwlog_does) {
    std::string upsmon = program("/lib/nut/upsmon");
    if (upsmon.empty()) upsmon = program("/usr/lib/nut/upsmon");
    if (upsmon.empty()) GTEST_SKIP() << "upsmon is not installed (Debian package nut-client)";
    nut_pc pc("monuser secret1\n");
    if (!pc.skip.empty()) GTEST_SKIP() << pc.skip;
    std::string dir = pc.dir;
    ::mkdir((dir + "/nut").c_str(), 0700);
    ::mkdir((dir + "/state").c_str(), 0700);
    spit(dir + "/notify.sh", "#!/bin/sh\necho \"$NOTIFYTYPE\" >> '" + dir + "/notified'\n", 0755);
    spit(dir + "/shutdown.sh", "#!/bin/sh\necho shutdown > '" + dir + "/shut-down'\n", 0755);
    const passwd* me = ::getpwuid(::geteuid());
    spit(dir + "/nut/nut.conf", "MODE=netclient\n");
    spit(dir + "/nut/upsmon.conf",
         "RUN_AS_USER " + std::string(me ? me->pw_name : "root") + "\n" + "MONITOR " + pc.ups() +
             " 1 monuser secret1 secondary\n"
             "MINSUPPLIES 1\nPOLLFREQ 2\nPOLLFREQALERT 1\nFINALDELAY 0\n"
             "NOTIFYCMD " + dir + "/notify.sh\n"
             "NOTIFYFLAG ONBATT EXEC\nNOTIFYFLAG LOWBATT EXEC\nNOTIFYFLAG FSD EXEC\nNOTIFYFLAG SHUTDOWN EXEC\n"
             "SHUTDOWNCMD \"" + dir + "/shutdown.sh\"\n"
             "POWERDOWNFLAG " + dir + "/state/killpower\n",
         0640);
    child mon;
    ASSERT_TRUE(mon.start({upsmon, "-D", "-F"}, dir + "/upsmon.log",
                          {"NUT_CONFPATH=" + dir + "/nut", "NUT_STATEPATH=" + dir + "/state",
                           "NUT_ALTPIDPATH=" + dir + "/state"}));
    // Run as root, upsmon keeps its PID file where the system's would be: it is
    // taken away again, and a machine that runs upsmon of its own skips this.
    struct pid_file {
        std::string log;
        ~pid_file() {
            std::string text = slurp(log);
            size_t at = text.find("Saving PID ");
            if (at == std::string::npos) return;
            std::stringstream said(text.substr(at + 11));
            std::string pid, into, path;
            said >> pid >> into >> path;
            if (into == "into" && trimmed(slurp(path)) == pid) ::unlink(path.c_str());
        }
    } taken_away{dir + "/upsmon.log"};
    auto log = [&] { return "upsmon:\n" + slurp(dir + "/upsmon.log") + "\nnotified:\n" + slurp(dir + "/notified"); };
    std::this_thread::sleep_for(500ms);
    if (slurp(dir + "/upsmon.log").find("A previous upsmon instance is already running") != std::string::npos)
        GTEST_SKIP() << "another upsmon runs on this machine:\n" << slurp(dir + "/upsmon.log");
    // upsmon logs in with the users file's password.
    ASSERT_TRUE(pc.wait_for([&] { return pc.ask("GET NUMLOGINS gridward"); },
                            [](const std::string& s) { return s == "NUMLOGINS gridward 1"; }, 30s))
        << log();
    EXPECT_EQ(pc.ask("LIST CLIENT gridward"), "BEGIN LIST CLIENT gridward");

    pc.say("wait-prompt 30s");
    pc.say("type \"gwlog\\r\"");
    auto status = [&] { return pc.ask("GET VAR gridward ups.status"); };
    ASSERT_TRUE(pc.wait_for(status, [](const std::string& s) { return s == "VAR gridward ups.status \"OL\""; }, 60s))
        << log();
    pc.say("ups mains off");
    auto notified = [&](const char* what) {
        return [&dir, what] {
            std::string n = slurp(dir + "/notified");
            return std::string(n.find(what) != std::string::npos ? "yes" : "no");
        };
    };
    auto yes = [](const std::string& s) { return s == "yes"; };
    ASSERT_TRUE(pc.wait_for(notified("ONBATT"), yes, 40s)) << log();
    pc.say("ups runtime 7");
    ASSERT_TRUE(pc.wait_for([&] { return std::string(::access((dir + "/shut-down").c_str(), F_OK) == 0 ? "yes" : "no"); },
                            yes, 60s))
        << log();
    EXPECT_EQ(slurp(dir + "/shut-down"), "shutdown\n");
    // Told in order: on battery, low battery, the primary's forced shutdown.
    std::string n = slurp(dir + "/notified");
    size_t onbatt = n.find("ONBATT"), lowbatt = n.find("LOWBATT"), fsd = n.find("FSD");
    ASSERT_NE(onbatt, std::string::npos) << log();
    ASSERT_NE(lowbatt, std::string::npos) << log();
    ASSERT_NE(fsd, std::string::npos) << log();
    EXPECT_LT(onbatt, lowbatt);
    EXPECT_LT(lowbatt, fsd);
    // The password never reaches gwpc's output.
    EXPECT_EQ(slurp(dir + "/gwpc.log").find("secret1"), std::string::npos);
}

}  // namespace
}  // namespace pc
