// gwpc: one virtual PC, booted to the command prompt.
#include <sys/stat.h>

#include <cerrno>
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
#include "pc/front/terminal.h"
#if GW_WINDOW
#include "pc/window/window.h"
#endif
#include "pc/script/control.h"
#include "pc/script/runner.h"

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

// A terminal cannot draw the EGA's graphics: it says so instead of showing noise.
const pc::text_screen& graphics_notice() {
    static const pc::text_screen notice = [] {
        pc::text_screen s;
        for (int r = 0; r < pc::text_screen::rows; ++r)
            for (int c = 0; c < pc::text_screen::columns; ++c) {
                s.chars[r][c] = ' ';
                s.attrs[r][c] = 0x07;
            }
        const std::string lines[] = {"The PC is in EGA graphics mode (640 x 350), which a terminal cannot show.",
                                     "It goes on running; start gwpc with --frontend window to see it."};
        for (int i = 0; i < 2; ++i) {
            int col = (pc::text_screen::columns - int(lines[i].size())) / 2;
            for (size_t k = 0; k < lines[i].size(); ++k) s.chars[11 + i][col + int(k)] = uint8_t(lines[i][k]);
        }
        s.cursor_visible = false;
        return s;
    }();
    return notice;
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
        std::fprintf(stderr, "gwpc: no display (DISPLAY is not set); using the terminal\n");
#if GW_WINDOW
    std::unique_ptr<pc::window_frontend> window;
    if (o.frontend == pc::frontend_kind::window) {
        window = std::make_unique<pc::window_frontend>();
        if (!window->start(error)) {
            std::fprintf(stderr, "gwpc: %s; using the terminal\n", error.c_str());
            window.reset();
            o.frontend = pc::frontend_kind::terminal;
        }
    }
#else
    if (o.frontend == pc::frontend_kind::window) {
        std::fprintf(stderr, "gwpc: this build has no window (built without SDL2); using the terminal\n");
        o.frontend = pc::frontend_kind::terminal;
    }
#endif

    pc::computer pc(o.pc);
    if (!pc.com.errors().empty()) {
        std::string lines = pc.com.errors();
        for (size_t at = 0, end; (end = lines.find('\n', at)) != std::string::npos; at = end + 1)
            std::fprintf(stderr, "gwpc: %s\n", lines.substr(at, end - at).c_str());
        return 2;
    }
    for (int i = 0; i < 4; ++i)
        if (pc::devices::pty_line* p = pc.com.pty(i))
            std::fprintf(stderr, "gwpc: COM%d is the pseudo-terminal %s\n", i + 1, p->path().c_str());
    pc::install_system_programs(pc);
    if (!pc.prepare_drive(error)) {
        std::fprintf(stderr, "gwpc: %s\n", error.c_str());
        return 2;
    }
    if (new_drive) {
        char* where = ::realpath(o.pc.drive_dir.c_str(), nullptr);
        std::fprintf(stderr, "gwpc: drive C: is the new directory %s\n", where ? where : o.pc.drive_dir.c_str());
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
        std::fprintf(stderr, "gwpc: NUT server on %s, UPS %s\n", nut_server->address().c_str(), nut::ups_name);
    }

    std::unique_ptr<pc::terminal_frontend> term;
    keyboard_sink sink(pc);
    if (o.frontend == pc::frontend_kind::terminal) {
        term = std::make_unique<pc::terminal_frontend>(0, 1, o.pc.mouse);
        if (!term->start(error)) {
            std::fprintf(stderr, "gwpc: %s (try --frontend headless with --script)\n", error.c_str());
            return 2;
        }
        pc.m.add_host_source({0, [&] { term->read_input(sink); }});
        pc.m.present = [&] { return term->present(pc.b.video.graphics() ? graphics_notice() : pc.screen()); };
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

    int status = pc.boot();
    if (term) term->stop();
#if GW_WINDOW
    if (window) window->stop();
#endif
    if (!pc.diagnostic().empty()) std::fprintf(stderr, "gwpc: %s\n", pc.diagnostic().c_str());
    return status;
}
