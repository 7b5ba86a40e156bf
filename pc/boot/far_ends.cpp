/*
 * Builds what a serial port talks to from its text spec. Simulated devices and the loop plug are
 * returned as made, while lines to the host must also open; on failure the result is null and
 * `error` holds the reason.
 */
#include "pc/boot/far_ends.h"

#include "pc/devices/loop_plug.h"
#include "pc/devices/pty_line.h"
#include "pc/devices/tcp_line.h"
#include "pc/devices/tty_line.h"
#include "pc/sim/modem.h"
#include "pc/sim/ups.h"

namespace pc {

using namespace devices;

std::unique_ptr<line_backend> make_far_end(machine& m, int index, const std::string& spec,
                                           std::time_t clock_at_boot, std::string& error) {
    std::string name = "COM" + std::to_string(index + 1);
    // A line that does not open is destroyed on return, since the lambda owns it; its open has
    // been given `error` for the reason.
    auto opened = [&](auto line) -> std::unique_ptr<line_backend> {
        if (!line->open(error)) return nullptr;
        return line;
    };
    if (spec == "ups" || spec == "ups:type0" || spec == "ups:type1")
        return std::make_unique<sim::ups>(m, name + " UPS", clock_at_boot, spec == "ups:type1" ? 1 : 0);
    if (spec == "modem") return std::make_unique<sim::modem>(m, name + " modem", clock_at_boot);
    if (spec == "loop") return std::make_unique<loop_plug>();
    if (spec == "pty") return opened(std::make_unique<pty_line>(m));
    if (spec.rfind("pty:", 0) == 0) return opened(std::make_unique<pty_line>(m, spec.substr(4)));
    if (spec.rfind("tty:", 0) == 0) return opened(std::make_unique<tty_line>(m, spec.substr(4)));
    bool listen = spec.rfind("listen:", 0) == 0;
    if (listen || spec.rfind("tcp:", 0) == 0) {
        std::string host;
        uint16_t port = 0;
        // 7 and 4 are the prefix lengths: listen:2300 leaves 2300, and tcp:box:2300 leaves
        // box:2300.
        if (!parse_host_port(spec.substr(listen ? 7 : 4), !listen, host, port)) {
            error = listen ? "expected listen:PORT" : "expected tcp:HOST:PORT";
            return nullptr;
        }
        return opened(std::make_unique<tcp_line>(m, host, port, listen));
    }
    error = "unknown kind of line";
    return nullptr;
}

}  // namespace pc
