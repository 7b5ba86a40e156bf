// Key to pixels through the VNC server on loopback: a real gwpc (headless, real
// time, --vnc and --control) at its prompt, and a raw RFB viewer that presses 50
// letters through the server, each once the one before it has come back as
// pixels (then 100 ms or 5 ms later), timing each from the key event until the
// update that shows it arrives. Also how often that idle PC wakes the host with
// the server and no viewer, beside the same PC without it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "tests/vnc/rfb_client.h"

namespace {

constexpr int keys_per_round = 50;
constexpr int boot_limit_ms = 20000, key_limit_ms = 2000;

pid_t start_gwpc(const std::string& gwpc, const std::string& dir, int port) {
    pid_t pid = ::fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        std::string drive = dir + "/c", socket = dir + "/control", p = std::to_string(port);
        if (port)
            ::execl(gwpc.c_str(), gwpc.c_str(), "--frontend", "headless", "--time", "real", "--drive", drive.c_str(),
                    "--date", "2026-12-24T00:00:00", "--control", socket.c_str(), "--vnc", p.c_str(),
                    static_cast<char*>(nullptr));
        else
            ::execl(gwpc.c_str(), gwpc.c_str(), "--frontend", "headless", "--time", "real", "--drive", drive.c_str(),
                    "--date", "2026-12-24T00:00:00", "--control", socket.c_str(), static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    return pid;
}

// Voluntary context switches of a process so far: how often it slept and woke.
long wake_ups(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    return -1;
}

// Wake-ups a second of a PC idle at its prompt, measured over 5 s after 3 s of rest.
double idle_wake_ups(const std::string& gwpc, const std::string& dir, int port) {
    pid_t pid = start_gwpc(gwpc, dir, port);
    int control = bench::connect_control(dir + "/control", boot_limit_ms, pid);
    if (control < 0) return -1;
    bench::pause_ms(3000);
    long before = wake_ups(pid);
    bench::pause_ms(5000);
    long after = wake_ups(pid);
    ::close(control);
    bench::end_child(pid);
    return double(after - before) / 5;
}

int free_port() {
    for (int port = 47900; port < 48900; ++port) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        if (ok) return port;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string self = argv[0];
    std::string dir = self.find('/') == std::string::npos ? "." : self.substr(0, self.rfind('/'));
    std::string gwpc = argc > 1 ? argv[1] : dir + "/../gwpc";
    char tmpl[] = "/tmp/gwpc_vnc_XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    std::string scratch = tmpl;
    ::mkdir((scratch + "/c").c_str(), 0755);
    auto done = [&](int status, const char* why) {
        if (why) std::fprintf(stderr, "bench_vnc_latency: %s\n", why);
        std::string rm = "rm -rf '" + scratch + "'";
        (void)std::system(rm.c_str());
        return status;
    };
    int port = free_port();
    if (!port) return done(1, "no free port");

    pid_t pid = start_gwpc(gwpc, scratch, port);
    int control = bench::connect_control(scratch + "/control", boot_limit_ms, pid);
    if (control < 0) return done(1, "gwpc opened no control socket (is it built with the VNC server?)");
    pc::testing::rfb_client viewer;
    std::string why;
    bool connected = false;
    for (int i = 0; i < 100 && !(connected = viewer.connect(port, why)); ++i) {
        viewer.close();
        bench::pause_ms(50);
    }
    if (!connected) {
        bench::end_child(pid);
        return done(1, ("no VNC connection: " + why).c_str());
    }
    bench::pause_ms(2000);  // to the prompt
    viewer.update(false);

    for (int gap_ms : {100, 5}) {
        std::vector<double> ms;
        for (int i = 0; i < keys_per_round; ++i) {
            while (viewer.take_update(50)) {
            }
            std::vector<uint32_t> shown = viewer.picture.pixels;
            auto t0 = bench::host_clock::now();
            viewer.press(uint32_t('a' + i % 26));
            bool seen = false;
            while (!seen && bench::ms_since(t0) < key_limit_ms) {
                if (!viewer.update(true, key_limit_ms)) break;
                seen = viewer.picture.pixels != shown;
            }
            if (!seen) {
                bench::end_child(pid);
                return done(1, "a key did not come back as pixels");
            }
            ms.push_back(bench::ms_since(t0));
            bench::pause_ms(gap_ms);
        }
        if (::send(control, "type \"\\r\"\n", 10, MSG_NOSIGNAL) != 10) break;
        bench::pause_ms(500);
        bench::figures f = bench::summarise(ms);
        std::printf("key to pixels through VNC (%d keys at the prompt %d ms apart): median %.2f ms, worst %.2f ms\n",
                    keys_per_round, gap_ms, f.median, f.worst);
    }
    ::close(control);
    viewer.close();
    bench::end_child(pid);

    double without = idle_wake_ups(gwpc, scratch, 0);
    double with = idle_wake_ups(gwpc, scratch, port);
    std::printf("idle at the prompt, headless in real time: %.1f wake-ups a second, %.1f with --vnc and no viewer\n",
                without, with);
    return done(0, nullptr);
}
