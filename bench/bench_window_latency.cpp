// Key to pixels: how long a key takes from the X server to the window's picture. An
// X server of its own (Xvfb, on a display number it picks itself) is started, then a
// real gwpc (real time, window frontend, `--control SOCKET`) on it, left at the DOS
// prompt. Keys are pressed through the X server (XTest), as a keyboard would, one at
// a time, and the window's pixels are read back (XGetImage) in a tight loop until
// they differ from the picture before the key: the echoed letter is on screen. The
// figures are the median and the worst of 50 keys, sent either 100 ms or 5 ms after
// the one before them is on screen.
//
// Usage: bench_window_latency [GWPC]; GWPC defaults to the gwpc of the same build
// (../gwpc). Without Xvfb it says so and ends with status 0. Every wait is bounded:
// a server or a PC that does not answer ends the benchmark with status 1.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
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
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_host.h"

namespace {

using bench::end_child;
using bench::figures;
using bench::host_clock;
using bench::ms_since;
using bench::pause_ms;
using bench::summarise;

constexpr int keys_per_round = 50;
constexpr int server_limit_ms = 10000;
constexpr int boot_limit_ms = 20000;
constexpr int key_limit_ms = 2000;
constexpr int settle_ms = 300;  // a picture unchanged this long is the one shown

// Reads from `fd` into `text` until `done(text)` or the limit; false at the limit
// or when the writer is gone.
template <class Done>
bool read_until(int fd, std::string& text, int limit_ms, Done done) {
    auto t0 = host_clock::now();
    while (!done(text)) {
        int left = limit_ms - int(ms_since(t0));
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, left) <= 0) continue;
        char buf[4096];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        text.append(buf, size_t(n));
    }
    return true;
}

// What the benchmark started, ended in reverse order by `finish`.
struct run_state {
    std::string scratch;  // drive, socket and logs; removed at the end
    pid_t server = -1, gwpc = -1;
    Display* display = nullptr;
    int control = -1;
    int gwpc_out = -1;  // gwpc's standard output, where `screen -` lands
    std::string out;    // what it wrote there so far
};

run_state run;

void finish() {
    if (run.control >= 0) ::close(run.control);
    run.control = -1;
    end_child(run.gwpc);
    if (run.gwpc_out >= 0) ::close(run.gwpc_out);
    run.gwpc_out = -1;
    if (run.display) XCloseDisplay(run.display);
    run.display = nullptr;
    end_child(run.server);
    if (!run.scratch.empty()) {
        std::string rm = "rm -rf '" + run.scratch + "'";
        if (std::system(rm.c_str()) != 0)
            std::fprintf(stderr, "bench_window_latency: cannot remove %s\n", run.scratch.c_str());
        run.scratch.clear();
    }
}

void print_log(const char* who, const std::string& file) {
    FILE* f = std::fopen(file.c_str(), "r");
    if (!f) return;
    char line[512];
    bool any = false;
    while (std::fgets(line, sizeof line, f)) {
        if (!any) std::fprintf(stderr, "bench_window_latency: what %s said:\n", who);
        any = true;
        std::fprintf(stderr, "  %s", line);
    }
    std::fclose(f);
}

int fail(const char* what) {
    std::fprintf(stderr, "bench_window_latency: %s\n", what);
    print_log("gwpc", run.scratch + "/gwpc.log");
    print_log("Xvfb", run.scratch + "/xvfb.log");
    finish();
    return 1;
}

// A failed request (a window gone, a grab off its edge) makes XGetImage return
// nothing instead of ending the process; a lost server ends the benchmark.
int on_x_error(Display*, XErrorEvent*) { return 0; }
int on_x_io_error(Display*) {
    std::fprintf(stderr, "bench_window_latency: the connection to the X server was lost\n");
    run.display = nullptr;
    finish();
    std::_Exit(1);
}

bool start_gwpc(const std::string& gwpc, const std::string& display_name) {
    int out[2];
    if (::pipe(out) != 0) return false;
    std::string drive = run.scratch + "/c", socket = run.scratch + "/control", log = run.scratch + "/gwpc.log";
    if (::mkdir(drive.c_str(), 0755) != 0) return false;
    run.gwpc = ::fork();
    if (run.gwpc < 0) return false;
    if (run.gwpc == 0) {
        ::close(out[0]);
        ::dup2(out[1], 1);
        int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) ::dup2(err, 2);
        int none = ::open("/dev/null", O_RDONLY);
        if (none >= 0) ::dup2(none, 0);
        ::setenv("DISPLAY", display_name.c_str(), 1);
        ::unsetenv("SDL_VIDEODRIVER");
        ::execl(gwpc.c_str(), gwpc.c_str(), "--frontend", "window", "--time", "real", "--drive", drive.c_str(),
                "--date", "2026-12-24T00:00:00", "--control", socket.c_str(), static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    ::close(out[1]);
    run.gwpc_out = out[0];
    return true;
}

// A gwpc built without the window says so as it starts, and uses the terminal.
bool built_without_window() {
    std::string log;
    if (FILE* f = std::fopen((run.scratch + "/gwpc.log").c_str(), "r")) {
        char buf[4096];
        log.append(buf, std::fread(buf, 1, sizeof buf, f));
        std::fclose(f);
    }
    return log.find("this build has no window") != std::string::npos;
}

bool send_line(const std::string& line) {
    return ::send(run.control, line.data(), line.size(), MSG_NOSIGNAL) == ssize_t(line.size());
}

// Waits until the command interpreter waits for input: the PC prints its screen on
// its standard output once it does.
bool wait_prompt(int limit_ms) {
    run.out.clear();
    if (!send_line("wait-prompt\nscreen -\n")) return false;
    return read_until(run.gwpc_out, run.out, limit_ms,
                      [](const std::string& t) { return t.find(">") != std::string::npos; });
}

// The top-level window called "gwpc", once it is shown.
Window find_window(Display* d, int limit_ms) {
    auto t0 = host_clock::now();
    while (ms_since(t0) < limit_ms) {
        Window root_back, parent, *children = nullptr;
        unsigned n = 0;
        Window found = 0;
        if (XQueryTree(d, DefaultRootWindow(d), &root_back, &parent, &children, &n)) {
            for (unsigned i = 0; i < n && !found; ++i) {
                char* name = nullptr;
                XWindowAttributes a;
                if (XFetchName(d, children[i], &name) && name && std::strcmp(name, "gwpc") == 0 &&
                    XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
                    found = children[i];
                if (name) XFree(name);
            }
            if (children) XFree(children);
        }
        if (found) return found;
        pause_ms(20);
    }
    return 0;
}

// A band of rows of the window's picture, as the X server holds it.
struct band {
    int top = 0, height = 0, width = 0;
};

bool grab(Display* d, Window w, const band& b, std::vector<char>& out) {
    XImage* img = XGetImage(d, w, 0, b.top, unsigned(b.width), unsigned(b.height), AllPlanes, ZPixmap);
    if (!img) return false;
    out.assign(img->data, img->data + size_t(img->bytes_per_line) * size_t(img->height));
    XDestroyImage(img);
    return true;
}

// Waits until the picture in `b` has been unchanged for settle_ms; false at the limit.
bool settle(Display* d, Window w, const band& b, int limit_ms) {
    std::vector<char> last, now;
    if (!grab(d, w, b, last)) return false;
    auto t0 = host_clock::now(), same_since = t0;
    while (ms_since(t0) < limit_ms) {
        pause_ms(20);
        if (!grab(d, w, b, now)) return false;
        if (now != last) {
            last.swap(now);
            same_since = host_clock::now();
        } else if (ms_since(same_since) >= settle_ms) {
            return true;
        }
    }
    return false;
}

void press(Display* d, KeyCode k) {
    XTestFakeKeyEvent(d, k, True, CurrentTime);
    XTestFakeKeyEvent(d, k, False, CurrentTime);
    XFlush(d);
}

// Presses `k` and reads `b` back until it differs from `before`; the milliseconds
// from the press, or -1 at the limit.
double time_key(Display* d, Window w, const band& b, KeyCode k, const std::vector<char>& before) {
    std::vector<char> now;
    auto t0 = host_clock::now();
    press(d, k);
    while (ms_since(t0) < key_limit_ms) {
        if (!grab(d, w, b, now)) return -1;
        if (now != before) return ms_since(t0);
    }
    return -1;
}

// The rows a key changes at the prompt (its letter, the cursor moving on): found by
// typing one letter, which stays on the line, and looking at what changed.
bool find_prompt_band(Display* d, Window w, const band& whole, band& out) {
    std::vector<char> before, after;
    if (!grab(d, w, whole, before)) return false;
    if (time_key(d, w, whole, XKeysymToKeycode(d, XK_x), before) < 0) return false;
    if (!settle(d, w, whole, 2000) || !grab(d, w, whole, after) || after.size() != before.size()) return false;
    size_t row_bytes = before.size() / size_t(whole.height);
    int top = -1, bottom = -1;
    for (int y = 0; y < whole.height; ++y)
        if (std::memcmp(&before[size_t(y) * row_bytes], &after[size_t(y) * row_bytes], row_bytes) != 0) {
            if (top < 0) top = y;
            bottom = y;
        }
    if (top < 0) return false;
    out = {whole.top + top, bottom - top + 1, whole.width};
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string self = argv[0];
    std::string dir = self.find('/') == std::string::npos ? "." : self.substr(0, self.rfind('/'));
    std::string gwpc = argc > 1 ? argv[1] : dir + "/../gwpc";
    std::string xvfb = bench::find_on_path("Xvfb");
    if (xvfb.empty()) {
        std::printf("key to pixels (window): skipped, no Xvfb on PATH (tools/deps --bench installs it)\n");
        return 0;
    }
    char tmpl[] = "/tmp/gwpc_window_XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    run.scratch = tmpl;
    ::signal(SIGPIPE, SIG_IGN);

    int number = bench::start_xvfb(xvfb, run.scratch + "/xvfb.log", run.server);
    if (number < 0) return fail("Xvfb did not come up");
    std::string display_name = ":" + std::to_string(number);
    XSetErrorHandler(on_x_error);
    XSetIOErrorHandler(on_x_io_error);
    for (auto t0 = host_clock::now(); !run.display && ms_since(t0) < server_limit_ms; pause_ms(20))
        run.display = XOpenDisplay(display_name.c_str());
    if (!run.display) return fail("cannot connect to Xvfb");
    Display* d = run.display;
    int event, error, major, minor;
    if (!XTestQueryExtension(d, &event, &error, &major, &minor)) return fail("Xvfb has no XTest extension");

    if (!start_gwpc(gwpc, display_name)) return fail("cannot start gwpc");
    run.control = bench::connect_control(run.scratch + "/control", boot_limit_ms, run.gwpc);
    if (run.control < 0 || !wait_prompt(boot_limit_ms)) {
        if (built_without_window()) {
            std::printf("key to pixels (window): skipped, %s was built without the window\n", gwpc.c_str());
            finish();
            return 0;
        }
        return fail(run.control < 0 ? "gwpc opened no control socket" : "gwpc never reached the DOS prompt");
    }
    Window w = find_window(d, boot_limit_ms);
    if (!w) return fail("gwpc opened no window on Xvfb");
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) return fail("the window went away");
    band whole{0, a.height, a.width};
    if (!settle(d, w, whole, 5000)) return fail("the window's picture never settled");
    XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
    XSync(d, False);

    // Keys a typist's pace apart (100 ms after each is seen), then a quick run (5 ms,
    // as a held key repeats), where a picture may wait for the frame interval after
    // the one before it.
    for (int gap_ms : {100, 5}) {
        band line;
        if (!find_prompt_band(d, w, whole, line)) return fail("a key at the prompt changed nothing in the window");
        std::vector<double> ms;
        std::vector<char> before;
        for (int i = 0; i < keys_per_round; ++i) {
            KeySym letter = XK_a + KeySym(i % 26);
            if (!grab(d, w, line, before)) return fail("cannot read the window back");
            double t = time_key(d, w, line, XKeysymToKeycode(d, letter), before);
            if (t < 0) return fail("a key never reached the window's picture");
            ms.push_back(t);
            pause_ms(gap_ms);
        }
        // Enter ends the line of letters (a bad command) and brings the prompt back.
        if (!send_line("type \"\\r\"\n")) return fail("the control socket refused a line");
        if (!wait_prompt(key_limit_ms)) return fail("no prompt after Enter");
        if (!settle(d, w, whole, 5000)) return fail("the window's picture never settled");
        figures f = summarise(ms);
        std::printf("key to pixels (XTest key to the window's picture on Xvfb, %d keys at the prompt %d ms apart): "
                    "median %.2f ms, worst %.2f ms\n",
                    keys_per_round, gap_ms, f.median, f.worst);
        std::fflush(stdout);
    }
    finish();
    return 0;
}
