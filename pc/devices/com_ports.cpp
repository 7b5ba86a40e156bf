#include "pc/devices/com_ports.h"

#include "pc/devices/loop_plug.h"
#include "pc/devices/pty_line.h"
#include "pc/devices/tcp_line.h"
#include "pc/devices/tty_line.h"
#include "pc/sim/modem.h"
#include "pc/sim/ups.h"

namespace pc::devices {

com_ports::com_ports(machine& m, const std::array<std::string, 4>& specs, std::time_t clock_at_boot) : m_(m) {
    for (int i = 0; i < 4; ++i) {
        if (specs[size_t(i)] == "none") continue;
        std::string name = "COM" + std::to_string(i + 1);
        auto& u = uarts_[size_t(i)];
        u = std::make_unique<uart>(m_, name, com_bases[size_t(i)]);
        u->on_interrupt = [this, i](bool level) { interrupt_changed(i, level); };
        far_[size_t(i)] = make_far_end(i, specs[size_t(i)], clock_at_boot);
        u->connect(far_[size_t(i)].get());
    }
    // Once the trace is open: what each port has on its cable (a pty's path above all).
    m_.events.schedule(0, [this] {
        for (int i = 0; i < 4; ++i)
            if (uarts_[size_t(i)])
                m_.log.event(m_.now(), uarts_[size_t(i)]->name(),
                             far_[size_t(i)] ? far_[size_t(i)]->describe() : "nothing on the cable");
    }, true);
}

com_ports::~com_ports() {
    for (auto& u : uarts_)
        if (u) u->connect(nullptr);
}

std::unique_ptr<line_backend> com_ports::make_far_end(int index, const std::string& spec,
                                                      std::time_t clock_at_boot) {
    std::string name = "COM" + std::to_string(index + 1);
    std::string error;
    auto failed = [&](const std::string& why) {
        errors_ += name + " " + spec + ": " + why + "\n";
        return nullptr;
    };
    if (spec == "ups" || spec == "ups:type0" || spec == "ups:type1")
        return std::make_unique<sim::ups>(m_, name + " UPS", clock_at_boot, spec == "ups:type1" ? 1 : 0);
    if (spec == "modem") return std::make_unique<sim::modem>(m_, name + " modem", clock_at_boot);
    if (spec == "loop") return std::make_unique<loop_plug>();
    if (spec == "pty") {
        auto p = std::make_unique<pty_line>(m_);
        if (!p->open(error)) return failed(error);
        return p;
    }
    if (spec.rfind("tty:", 0) == 0) {
        auto t = std::make_unique<tty_line>(m_, spec.substr(4));
        if (!t->open(error)) return failed(error);
        return t;
    }
    bool listen = spec.rfind("listen:", 0) == 0;
    if (listen || spec.rfind("tcp:", 0) == 0) {
        std::string host;
        uint16_t port = 0;
        if (!parse_host_port(spec.substr(listen ? 7 : 4), !listen, host, port))
            return failed(listen ? "expected listen:PORT" : "expected tcp:HOST:PORT");
        auto t = std::make_unique<tcp_line>(m_, host, port, listen);
        if (!t->open(error)) return failed(error);
        return t;
    }
    return failed("unknown kind of line");
}

void com_ports::interrupt_changed(int index, bool level) {
    // Two cards on one IRQ line: it is raised while either drives it.
    raised_[size_t(index)] = level;
    int irq = com_irq(index);
    bool line = false;
    for (int i = 0; i < 4; ++i)
        if (com_irq(i) == irq) line = line || raised_[size_t(i)];
    m_.pic.set_line(irq, line);
}

sim::ups* com_ports::ups(int index) { return dynamic_cast<sim::ups*>(far_[size_t(index)].get()); }
sim::modem* com_ports::modem(int index) { return dynamic_cast<sim::modem*>(far_[size_t(index)].get()); }
pty_line* com_ports::pty(int index) { return dynamic_cast<pty_line*>(far_[size_t(index)].get()); }

}  // namespace pc::devices
