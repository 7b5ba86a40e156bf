// gwpc: one virtual PC, booted to the command prompt.
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "gwpc/log_export.h"
#include "gwpc/programs.h"
#include "gwpc/usage.h"
#include "nut/nut_server.h"
#include "pc/boot/computer.h"
#include "pc/boot/options.h"
#include "pc/boot/stop_signals.h"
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
#include "watch/notify_command.h"
#include "watch/resident_watch.h"

using namespace std::chrono_literals;

namespace {

// Why gwpc does not start, one "gwpc: " line for each line of `why`; status 2.
int refuse(const std::string& why) {
    for (size_t at = 0; at < why.size();) {
        size_t end = why.find('\n', at);
        if (end == std::string::npos) end = why.size();
        std::fprintf(stderr, "gwpc: %s\n", why.substr(at, end - at).c_str());
        at = end + 1;
    }
    return 2;
}

// A notice to the user: a line on standard error, kept for a frontend that
// covers the terminal to show again.
void tell(pc::notice_board& notices, const std::string& line) { notices.say("%s", line.c_str()); }

bool make_dirs(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        std::string part = path.substr(0, i);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The host directory of drive C:, made with its parents when it is not there.
bool provide_drive_dir(const std::string& dir, bool& made, std::string& error) {
    struct stat st {};
    made = ::stat(dir.c_str(), &st) != 0;
    if (make_dirs(dir)) return true;
    error = "cannot use " + dir + " as drive C:";
    return false;
}

void tell_where_a_new_drive_is(pc::notice_board& notices, const std::string& dir) {
    char* where = ::realpath(dir.c_str(), nullptr);
    tell(notices, std::string("drive C: is the new directory ") + (where ? where : dir.c_str()));
    std::free(where);
}

// The terminal was chosen because there is no display to open a window on, not
// because the options asked for it.
void tell_if_terminal_for_want_of_a_display(pc::notice_board& notices, const pc::gwpc_options& o) {
    if (o.frontend == pc::frontend_kind::terminal && !o.was_given("--frontend"))
        tell(notices, "no display (DISPLAY is not set); using the terminal");
}

// The VNC password, read before anything listens: a PC that will not start
// opens nothing.
bool read_vnc_password([[maybe_unused]] pc::notice_board& notices, [[maybe_unused]] const pc::gwpc_options& o,
                       [[maybe_unused]] std::string& password, std::string& error) {
#if GW_VNC
    if (o.vnc_password_file.empty()) return true;
    if (!pc::read_vnc_password(o.vnc_password_file, password, error)) {
        error = "--vnc-password-file " + error;
        return false;
    }
    if (password.size() > pc::vnc_password_counts)
        tell(notices, "VNC viewers check only the first " + std::to_string(pc::vnc_password_counts) +
             " characters of the password");
    return true;
#else
    if (!o.vnc_port) return true;
    error = "this build has no VNC server (built without libvncserver)";
    return false;
#endif
}

#if GW_WINDOW
using window_ptr = std::unique_ptr<pc::window_frontend>;
#else
struct window_ptr {};  // this build has none
#endif

// The window, when the options ask for one; the terminal when it cannot open.
window_ptr open_window(pc::notice_board& notices, pc::gwpc_options& o) {
    window_ptr window;
    if (o.frontend != pc::frontend_kind::window) return window;
#if GW_WINDOW
    window = std::make_unique<pc::window_frontend>();
    std::string error;
    if (window->start(error)) return window;
    tell(notices, error + "; using the terminal");
    window.reset();
#else
    tell(notices, "this build has no window (built without SDL2); using the terminal");
#endif
    o.frontend = pc::frontend_kind::terminal;
    return window;
}

// The PC with its programs on its drive: its far ends and printers set up (each
// that cannot be says why), its pseudo-terminals named, drive C: given what it lacks.
bool set_up_pc(pc::notice_board& notices, pc::computer& pc, bool new_drive, std::string& error) {
    error = pc.com.errors() + pc.printer_errors();
    if (!error.empty()) return false;
    for (int i = 0; i < 4; ++i)
        if (pc::devices::pty_line* p = pc.com.pty(i))
            tell(notices, "COM" + std::to_string(i + 1) + " is the pseudo-terminal " + p->path() +
                              (p->link().empty() ? "" : " (link " + p->link() + ")"));
    pc::install_system_programs(pc);
    if (!pc.prepare_drive(error)) return false;
    if (new_drive) tell_where_a_new_drive_is(notices, pc.cfg.drive_dir);
    return true;
}

struct keyboard_sink : pc::input_sink {
    pc::computer& pc;
    explicit keyboard_sink(pc::computer& p) : pc(p) {}
    void key(uint16_t key_word) override { pc.keyboard.press(key_word); }
    void mouse(int x, int y, int buttons) override { pc.mouse.report(x, y, buttons); }
};

// What drives the PC, shows it and lets others watch it, beside the window: each
// lives as long as the PC runs.
struct host_side {
    host_side(pc::computer& p, pc::notice_board& n) : pc(p), notices(n), sink(p) {}
    pc::computer& pc;
    pc::notice_board& notices;
    keyboard_sink sink;
    std::unique_ptr<pc::script::runner> script, control_runner;
    std::unique_ptr<pc::script::control_socket> control;
    // gwlog as the host sees it, shared by the faces that tell what it knows.
    watch::resident_watch gwlog{pc};
    std::unique_ptr<nut::nut_server> nut_server;
    std::unique_ptr<watch::notify_command> notify;
    std::unique_ptr<pc::terminal_frontend> term;
#if GW_VNC
    std::unique_ptr<pc::vnc_server> vnc;
#endif
    // Last, so it is the first to go: the signals' handling of before comes back
    // while the terminal's is still there to take it.
    pc::stop_signals signals;
};

// The scenario of --script, started to end the PC when it is done.
bool load_script(host_side& h, const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return error = "cannot read " + path, false;
    std::stringstream text;
    text << in.rdbuf();
    std::string name = path.substr(path.find_last_of('/') + 1);
    h.script = std::make_unique<pc::script::runner>(h.pc, name);
    if (!h.script->load(text.str(), error)) return error = name + ": " + error, false;
    h.script->start(true);
    return true;
}

// Scenario lines from the --control socket, for as long as the PC runs.
bool open_control(host_side& h, const std::string& socket_path, std::string& error) {
    h.control_runner = std::make_unique<pc::script::runner>(h.pc, "control");
    h.control_runner->start(false);
    h.control = std::make_unique<pc::script::control_socket>(h.pc.m, *h.control_runner);
    return h.control->open(socket_path, error);
}

bool open_nut(host_side& h, const pc::gwpc_options& o, std::string& error) {
    h.nut_server = std::make_unique<nut::nut_server>(h.pc, h.gwlog,
                                                     std::string("gwpc ") + GW_VERSION + " - GridWard's NUT server");
    if (!h.nut_server->open(o.nut, o.nut_users, error)) return false;
    tell(h.notices, "NUT server on " + h.nut_server->address() + ", UPS " + nut::ups_name);
    return true;
}

// gwlog's events where the host looks: a line on stderr each, a command run for each.
bool tell_events(host_side& h, const pc::gwpc_options& o, std::string& error) {
    pc::notice_board& notices = h.notices;
    if (o.event_log) h.gwlog.on_event([&notices](const watch::logged_event& e) { tell(notices, e.time + " " + e.text); });
    if (o.notify.empty()) return true;
    h.notify = std::make_unique<watch::notify_command>(o.notify, [&notices](const std::string& line) { tell(notices, line); });
    if (!h.notify->check(error)) return false;
    h.gwlog.on_event([&n = *h.notify](const watch::logged_event& e) { n.event(e); });
    pc::host_source reaper;
    reaper.input = false;
    reaper.service = [&n = *h.notify] { n.service(); };
    h.pc.m.add_host_source(std::move(reaper));
    return true;
}

// A terminal shows a graphics screen's text (the character shadow) in its colours,
// and says where its pictures are.
std::string graphics_status(const pc::gwpc_options& o) {
    if (!o.vnc_port) return "Graphs and panels are pictures: see them with --vnc, the window or a snapshot";
    return "Graphs and panels are pictures: a VNC viewer on " + o.vnc_address + ":" + std::to_string(o.vnc_port) +
           " shows them";
}

bool open_terminal(host_side& h, const pc::gwpc_options& o, std::string& error) {
    h.term = std::make_unique<pc::terminal_frontend>(0, 1, o.pc.mouse);
    // In real time the notices stay in view a moment before the screen covers them.
    h.term->keep_notices(h.notices, o.pc.time == pc::time_mode::real_time ? 2000ms : 0ms);
    if (!h.term->start(error)) return error += " (try --frontend headless with --script)", false;
    pc::computer& pc = h.pc;
    pc::terminal_frontend& term = *h.term;
    pc::host_source keys;
    keys.fd = 0;
    keys.service = [&term, &h] { term.read_input(h.sink); };
    // Read when a key comes, or while a lone Esc waits to be told from a sequence.
    keys.when_readable = true;
    keys.waiting = [&term] { return term.input_pending(); };
    pc.m.add_host_source(std::move(keys));
    pc.m.present = [&pc, &term, status = graphics_status(o)] {
        return term.present(pc.screen(), pc.adapter.graphics() ? status : std::string_view{});
    };
    pc.b.on_bell = [&term] { term.bell(); };
    return true;
}

#if GW_WINDOW
// The window shows the PC, takes its keys and mouse and plays its speaker;
// closing it powers the PC off.
void attach_window(host_side& h, pc::window_frontend& window) {
    pc::computer& pc = h.pc;
    pc::host_source events;
    events.fd = window.event_fd();
    events.service = [&pc, &window, &h] {
        if (!window.poll(h.sink)) pc.m.stop(0);
    };
    // Without the display's descriptor the window is looked at every frame; with
    // it, when the display sends something (or SDL has its own reasons).
    if (events.fd < 0) {
        events.poll_every = 16 * pc::ns_per_ms;
    } else {
        events.when_readable = true;
        events.waiting = [&window] { return window.poll_due(); };
    }
    pc.m.add_host_source(std::move(events));
    pc.m.present = [&pc, &window, &h] {
        bool drew = window.present(pc.adapter, &pc.mouse);
        // Drawing may have read events from the display into its queue, where the
        // descriptor no longer shows them: take them now.
        if (drew && !window.poll(h.sink)) pc.m.stop(0);
        return drew;
    };
    pc.b.on_bell = [&window] { window.bell(); };
    pc.m.speaker_heard = window.sound();
    auto traced = pc.m.timer.on_speaker;
    pc.m.timer.on_speaker = [&window, traced](uint32_t hz) {
        if (traced) traced(hz);
        window.tone(hz);
    };
}
#endif

#if GW_VNC
bool open_vnc(host_side& h, const pc::gwpc_options& o, const std::string& password, std::string& error) {
    pc::vnc_config v;
    v.address = o.vnc_address;
    v.port = o.vnc_port;
    v.password = password;
    v.web_dir = o.vnc_web;
    v.web_port = pc::vnc_web_port(o.vnc_port);
    h.vnc = std::make_unique<pc::vnc_server>(h.pc.m, h.pc.adapter, h.sink);
    if (!h.vnc->open(v, error)) return false;
    h.vnc->join_present();
    tell(h.notices, "VNC server on " + v.address + ":" + std::to_string(v.port));
    if (!v.web_dir.empty())
        tell(h.notices, "in a browser: http://" + v.address + ":" + std::to_string(v.web_port) + "/vnc.html?host=" + v.address +
             "&port=" + std::to_string(v.port) + "&path=");
    return true;
}
#endif

// Everything the options ask for around the PC, in the order it is opened.
bool open_host_side(host_side& h, const pc::gwpc_options& o, [[maybe_unused]] window_ptr& window,
                    [[maybe_unused]] const std::string& vnc_password, std::string& error) {
    if (!o.script.empty() && !load_script(h, o.script, error)) return false;
    if (!o.control_socket.empty() && !open_control(h, o.control_socket, error)) return false;
    // The NUT server's clients want readings a second old at most.
    h.gwlog.keep_watching(o.nut.empty() ? watch::poll_period : watch::look_interval);
    if (!tell_events(h, o, error)) return false;
    if (!o.nut.empty() && !open_nut(h, o, error)) return false;
    if (o.frontend == pc::frontend_kind::terminal && !open_terminal(h, o, error)) return false;
#if GW_WINDOW
    if (window) attach_window(h, *window);
#endif
#if GW_VNC
    if (o.vnc_port && !open_vnc(h, o, vnc_password, error)) return false;
#endif
    // After the terminal, whose own handling a second signal then has.
    return h.signals.install(h.pc.m, error);
}

// The PC ended by itself (EXIT at the prompt), not by a signal, a scenario, the
// control socket or a fault.
bool ended_by_itself(const pc::computer& pc, const host_side& h, int status) {
    if (status != 0 || !pc.diagnostic().empty() || h.signals.caught()) return false;
    return !(h.script && h.script->stopped_the_pc()) && !(h.control_runner && h.control_runner->stopped_the_pc());
}

// How long, at most, gwpc waits at its end for the commands told of events.
constexpr std::chrono::seconds notify_grace{3};

// Boots the PC and runs it until it stops; its exit status.
int run_until_it_stops(pc::computer& pc, host_side& h, [[maybe_unused]] window_ptr& window) {
    int status = pc.boot();
    if (h.term) h.term->stop();
#if GW_WINDOW
    if (window) window->stop();
#endif
    // What gwlog logged last, its shutdown as its macro typed EXIT among it.
    h.gwlog.last_look();
    if (!pc.diagnostic().empty()) tell(h.notices, pc.diagnostic());
    if (int sig = h.signals.caught()) tell(h.notices, std::string("stopped by SIG") + sigabbrev_np(sig));
    if (ended_by_itself(pc, h, status) && h.gwlog.shutdown_logged()) {
        tell(h.notices, "gwlog activated its shutdown and the PC has ended: exit status " +
                            std::to_string(gwpc::shutdown_status));
        status = gwpc::shutdown_status;
    }
    if (h.notify) h.notify->finish(notify_grace);
    return status;
}

int run_gwpc(pc::gwpc_options& o) {
    std::string error, vnc_password;
    bool new_drive = false;
    pc::notice_board notices;
    for (const std::string& warning : o.warnings) tell(notices, warning);
    if (!provide_drive_dir(o.pc.drive_dir, new_drive, error)) return refuse(error);
    tell_if_terminal_for_want_of_a_display(notices, o);
    if (!read_vnc_password(notices, o, vnc_password, error)) return refuse(error);
    window_ptr window = open_window(notices, o);
    pc::computer pc(o.pc);
    if (!set_up_pc(notices, pc, new_drive, error)) return refuse(error);
    host_side h(pc, notices);
    if (!open_host_side(h, o, window, vnc_password, error)) return refuse(error);
    return run_until_it_stops(pc, h, window);
}

}  // namespace

int main(int argc, char** argv) {
    pc::gwpc_options o;
    o.pc.drive_dir = gwpc::default_drive_dir();
    std::string error;
    if (!pc::parse_options_and_file(pc::command_line_words(argc, argv), gwpc::default_config_file(), o, error))
        return refuse(error);
    if (o.version) {
        std::printf("gwpc %s\n", GW_VERSION);
        return 0;
    }
    if (o.help) {
        std::fputs(gwpc::usage(gwpc::default_config_file()).c_str(), stdout);
        return 0;
    }
    if (!o.export_log.empty()) {
        gwpc::export_kind what = o.export_log == "data"    ? gwpc::export_kind::data
                                 : o.export_log == "saved" ? gwpc::export_kind::saved
                                                           : gwpc::export_kind::events;
        gwpc::export_format format = o.export_format == "json" ? gwpc::export_format::json : gwpc::export_format::csv;
        return gwpc::export_log(o.pc.drive_dir, what, format, stdout, stderr);
    }
    return run_gwpc(o);
}
