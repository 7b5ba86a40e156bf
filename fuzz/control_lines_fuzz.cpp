// Control-socket lines from any bytes: split with the socket's own bound, each line
// parsed, and the far-end commands among them (ups, modem) run against a PC's
// simulated UPS and modem, as a running gwpc runs them. A bad line must give an
// error, never stop the PC; the splitter never holds more than one line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "pc/boot/computer.h"
#include "pc/script/control.h"
#include "pc/script/far_end_commands.h"
#include "pc/script/scenario.h"

namespace {

pc::computer& the_pc() {
    static std::unique_ptr<pc::computer> pc = [] {
        char tmpl[] = "/tmp/gw_fuzz_control_XXXXXX";
        pc::pc_config cfg;
        cfg.drive_dir = ::mkdtemp(tmpl);
        cfg.time = pc::time_mode::virtual_time;
        cfg.com[1] = "modem";
        return std::make_unique<pc::computer>(cfg);
    }();
    return *pc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pc::net::line_splitter lines(pc::script::control_line_max);
    auto line = [](const std::string& l) {
        std::vector<pc::script::command> commands;
        std::string error;
        if (!pc::script::parse(l, commands, error)) return;
        for (const pc::script::command& c : commands) {
            // The printer's target is a host file: not for a fuzzer to scatter.
            if (c.verb != "ups" && c.verb != "modem") continue;
            try {
                pc::script::far_end_command(the_pc(), c.verb, c.args, error);
            } catch (const pc::machine_stopped&) {
                std::abort();  // a control line stopped the PC
            }
        }
    };
    // In two pieces, as a stream may bring it.
    size_t half = size / 2;
    lines.take(reinterpret_cast<const char*>(data), half, line, [] {});
    lines.take(reinterpret_cast<const char*>(data) + half, size - half, line, [] {});
    if (lines.held() > pc::script::control_line_max + 1) std::abort();
    return 0;
}
