// gwpc: one virtual PC, booted to the command prompt.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "pc/boot/computer.h"
#include "pc/boot/options.h"
#include "pc/boot/system_programs.h"
#include "pc/front/terminal.h"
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
    void key(uint16_t key_word) override { pc.b.kbd.press(key_word); }
    void mouse(int, int, int) override {}  // no mouse driver on this PC yet
};

}  // namespace

int main(int argc, char** argv) {
    pc::gwpc_options o;
    std::string error;
    if (!pc::parse_options(argc, argv, o, error)) {
        std::fprintf(stderr, "gwpc: %s\n", error.c_str());
        return 2;
    }
    if (o.help) {
        std::fputs(pc::usage(), stdout);
        return 0;
    }
    if (!make_dirs(o.pc.drive_dir)) {
        std::fprintf(stderr, "gwpc: cannot use %s as drive C:\n", o.pc.drive_dir.c_str());
        return 2;
    }
    for (int i = 0; i < 4; ++i)
        if (o.pc.com[i] != "none" && !(i == 0 && o.pc.com[i] == "ups:type0"))
            std::fprintf(stderr, "gwpc: COM%d %s: this PC has no serial ports yet; the port is left out\n", i + 1,
                         o.pc.com[i].c_str());
    if (o.frontend == pc::frontend_kind::window) {
        std::fprintf(stderr, "gwpc: the window frontend is not built yet; using the terminal\n");
        o.frontend = pc::frontend_kind::terminal;
    }

    pc::computer pc(o.pc);
    pc::register_system_programs(pc.programs);
    if (!pc.prepare_drive(error)) {
        std::fprintf(stderr, "gwpc: %s\n", error.c_str());
        return 2;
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

    std::unique_ptr<pc::terminal_frontend> term;
    keyboard_sink sink(pc);
    if (o.frontend == pc::frontend_kind::terminal) {
        term = std::make_unique<pc::terminal_frontend>(0, 1, o.pc.mouse);
        if (!term->start(error)) {
            std::fprintf(stderr, "gwpc: %s (try --frontend headless with --script)\n", error.c_str());
            return 2;
        }
        pc.m.add_host_source({0, [&] { term->read_input(sink); }});
        pc.m.present = [&] { term->present(pc.screen()); };
        pc.b.on_bell = [&] { term->bell(); };
    }

    int status = pc.boot();
    if (term) term->stop();
    if (!pc.diagnostic().empty()) std::fprintf(stderr, "gwpc: %s\n", pc.diagnostic().c_str());
    return status;
}
