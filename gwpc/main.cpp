// gwpc: one virtual PC, booted to the command prompt.
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "nut/nut_server.h"
#include "pc/boot/computer.h"
#include "pc/boot/options.h"
#include "gwpc/programs.h"
#include "pc/devices/pty_line.h"
#include "pc/front/notices.h"
#include "pc/front/terminal.h"
#if GW_WINDOW
#include "pc/window/window.h"
#endif
#if GW_VNC
#include "pc/vnc/vnc_password.h"
#include "pc/vnc/vnc_server.h"
#endif
#include "pc/script/control.h"
#include "pc/script/runner.h"

using namespace std::chrono_literals;

namespace {

bool make_dirs(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        std::string part = path.substr(0, i);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

struct keyboard_sink : pc::input_sink {
    pc::computer& pc;
    explicit keyboard_sink(pc::computer& p) : pc(p) {}
    void key(uint16_t key_word) override { pc.keyboard.press(key_word); }
    void mouse(int x, int y, int buttons) override { pc.mouse.report(x, y, buttons); }
};

// A terminal shows a graphics screen's text (the character shadow) in its colours,
// and says where its pictures are.
std::string graphics_status(const pc::gwpc_options& o) {
    if (!o.vnc_port) return "Graphs and panels are pictures: see them with --vnc, the window or a snapshot";
    return "Graphs and panels are pictures: a VNC viewer on " + o.vnc_address + ":" + std::to_string(o.vnc_port) +
           " shows them";
}

// The terminal was chosen because there is no display to open a window on, not
// because the command line asked for it.
bool terminal_for_want_of_a_display(const pc::gwpc_options& o, int argc, char** argv) {
    if (o.frontend != pc::frontend_kind::terminal) return false;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--frontend") return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    pc::gwpc_options o;
    pc::notice_board notices;
    std::string error;
    if (!pc::parse_options(argc, argv, o, error)) {
        std::fprintf(stderr, "gwpc: %s\n", error.c_str());
        return 2;
    }
    if (o.version) {
        std::printf("gwpc %s\n", GW_VERSION);
        return 0;
    }
    if (o.help) {
        std::fputs(pc::usage(), stdout);
        return 0;
    }
    struct stat drive_stat {};
    bool new_drive = ::stat(o.pc.drive_dir.c_str(), &drive_stat) != 0;
    if (!make_dirs(o.pc.drive_dir)) {
        std::fprintf(stderr, "gwpc: cannot use %s as drive C:\n", o.pc.drive_dir.c_str());
        return 2;
    }
    if (terminal_for_want_of_a_display(o, argc, argv))
        notices.say("no display (DISPLAY is not set); using the terminal");
#if !GW_VNC
    if (o.vnc_port) {
        std::fprintf(stderr, "gwpc: this build has no VNC server (built without libvncserver)\n");
        return 2;
    }
#endif
#if GW_WINDOW
    std::unique_ptr<pc::window_frontend> window;
    if (o.frontend == pc::frontend_kind::window) {
        window = std::make_unique<pc::window_frontend>();
        if (!window->start(error)) {
            notices.say("%s; using the terminal", error.c_str());
            window.reset();
            o.frontend = pc::frontend_kind::terminal;
        }
    }
#else
    if (o.frontend == pc::frontend_kind::window) {
        notices.say("this build has no window (built without SDL2); using the terminal");
        o.frontend = pc::frontend_kind::terminal;
    }
#endif

    pc::computer pc(o.pc);
    // Far ends and printers that cannot be set up: each says why, and the PC does not start.
    std::string setup_errors = pc.com.errors() + pc.printer_errors();
    if (!setup_errors.empty()) {
        for (size_t at = 0, end; (end = setup_errors.find('\n', at)) != std::string::npos; at = end + 1)
            std::fprintf(stderr, "gwpc: %s\n", setup_errors.substr(at, end - at).c_str());
        return 2;
    }
    for (int i = 0; i < 4; ++i)
        if (pc::devices::pty_line* p = pc.com.pty(i))
            notices.say("COM%d is the pseudo-terminal %s%s", i + 1, p->path().c_str(),
                        p->link().empty() ? "" : (" (link " + p->link() + ")").c_str());
    pc::install_system_programs(pc);
    if (!pc.prepare_drive(error)) {
        std::fprintf(stderr, "gwpc: %s\n", error.c_str());
        return 2;
    }
    if (new_drive) {
        char* where = ::realpath(o.pc.drive_dir.c_str(), nullptr);
        notices.say("drive C: is the new directory %s", where ? where : o.pc.drive_dir.c_str());
        std::free(where);
    }

    std::unique_ptr<pc::script::runner> script;
    if (!o.script.empty()) {
        std::ifstream in(o.script, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "gwpc: cannot read %s\n", o.script.c_str());
            return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        std::string name = o.script.substr(o.script.find_last_of('/') + 1);
        script = std::make_unique<pc::script::runner>(pc, name);
        if (!script->load(text.str(), error)) {
            std::fprintf(stderr, "gwpc: %s: %s\n", name.c_str(), error.c_str());
            return 2;
        }
        script->start(true);
    }
    std::unique_ptr<pc::script::runner> control_runner;
    std::unique_ptr<pc::script::control_socket> control;
    if (!o.control_socket.empty()) {
        control_runner = std::make_unique<pc::script::runner>(pc, "control");
        control_runner->start(false);
        control = std::make_unique<pc::script::control_socket>(pc.m, *control_runner);
        if (!control->open(o.control_socket, error)) {
            std::fprintf(stderr, "gwpc: %s\n", error.c_str());
            return 2;
        }
    }

    std::unique_ptr<nut::nut_server> nut_server;
    if (!o.nut.empty()) {
        nut_server = std::make_unique<nut::nut_server>(pc, std::string("gwpc ") + GW_VERSION + " - GridWard's NUT server");
        if (!nut_server->open(o.nut, o.nut_users, error)) {
            std::fprintf(stderr, "gwpc: %s\n", error.c_str());
            return 2;
        }
        notices.say("NUT server on %s, UPS %s", nut_server->address().c_str(), nut::ups_name);
    }

    std::unique_ptr<pc::terminal_frontend> term;
    keyboard_sink sink(pc);
    if (o.frontend == pc::frontend_kind::terminal) {
        term = std::make_unique<pc::terminal_frontend>(0, 1, o.pc.mouse);
        // In real time the notices stay in view a moment before the screen covers them.
        term->keep_notices(notices, o.pc.time == pc::time_mode::real_time ? 2000ms : 0ms);
        if (!term->start(error)) {
            std::fprintf(stderr, "gwpc: %s (try --frontend headless with --script)\n", error.c_str());
            return 2;
        }
        pc.m.add_host_source({0, [&] { term->read_input(sink); }});
        pc.m.present = [&, status = graphics_status(o)] {
            return term->present(pc.screen(), pc.adapter.graphics() ? status : std::string_view{});
        };
        pc.b.on_bell = [&] { term->bell(); };
    }
#if GW_WINDOW
    if (window) {
        // Closing the window powers the PC off.
        pc::host_source events;
        events.fd = window->event_fd();
        events.service = [&] {
            if (!window->poll(sink)) pc.m.stop(0);
        };
        // Without the display's descriptor the window is looked at every frame.
        if (events.fd < 0) events.poll_every = 16 * pc::ns_per_ms;
        pc.m.add_host_source(std::move(events));
        pc.m.present = [&] {
            bool drew = window->present(pc.adapter, &pc.mouse);
            // Drawing may have read events from the display into its queue, where the
            // descriptor no longer shows them: take them now.
            if (!window->poll(sink)) pc.m.stop(0);
            return drew;
        };
        pc.b.on_bell = [&] { window->bell(); };
        pc.m.speaker_heard = window->sound();
        auto traced = pc.m.timer.on_speaker;
        pc.m.timer.on_speaker = [&window, traced](uint32_t hz) {
            if (traced) traced(hz);
            window->tone(hz);
        };
    }
#endif

#if GW_VNC
    std::unique_ptr<pc::vnc_server> vnc;
    if (o.vnc_port) {
        pc::vnc_config v;
        v.address = o.vnc_address;
        v.port = o.vnc_port;
        if (!o.vnc_password_file.empty()) {
            if (!pc::read_vnc_password(o.vnc_password_file, v.password, error)) {
                std::fprintf(stderr, "gwpc: --vnc-password-file %s\n", error.c_str());
                return 2;
            }
            if (v.password.size() > pc::vnc_password_counts)
                notices.say("VNC viewers check only the first %zu characters of the password",
                            pc::vnc_password_counts);
        }
        v.web_dir = o.vnc_web;
        v.web_port = pc::vnc_web_port(o.vnc_port);
        vnc = std::make_unique<pc::vnc_server>(pc.m, pc.adapter, sink);
        if (!vnc->open(v, error)) {
            std::fprintf(stderr, "gwpc: %s\n", error.c_str());
            return 2;
        }
        vnc->join_present();
        notices.say("VNC server on %s:%d", v.address.c_str(), v.port);
        if (!v.web_dir.empty())
            notices.say("in a browser: http://%s:%d/vnc.html?host=%s&port=%d&path=", v.address.c_str(), v.web_port,
                        v.address.c_str(), v.port);
    }
#endif

    int status = pc.boot();
    if (term) term->stop();
#if GW_WINDOW
    if (window) window->stop();
#endif
    if (!pc.diagnostic().empty()) std::fprintf(stderr, "gwpc: %s\n", pc.diagnostic().c_str());
    return status;
}
