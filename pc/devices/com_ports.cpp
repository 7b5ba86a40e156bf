#include "pc/devices/com_ports.h"

#include "pc/devices/pty_line.h"

namespace pc::devices {

com_ports::com_ports(machine& m, const std::array<std::string, 4>& specs, const far_end_factory& make_far_end)
    : m_(m) {
    for (int i = 0; i < 4; ++i) {
        if (specs[size_t(i)] == "none") continue;
        std::string name = "COM" + std::to_string(i + 1);
        auto& u = uarts_[size_t(i)];
        u = std::make_unique<uart>(m_, name, com_bases[size_t(i)]);
        u->on_interrupt = [this, i](bool level) { interrupt_changed(i, level); };
        std::string error;
        far_[size_t(i)] = make_far_end(i, specs[size_t(i)], error);
        if (!far_[size_t(i)]) errors_ += name + " " + specs[size_t(i)] + ": " + error + "\n";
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

void com_ports::interrupt_changed(int index, bool level) {
    // Two cards on one IRQ line: it is raised while either drives it.
    raised_[size_t(index)] = level;
    int irq = com_irq(index);
    bool line = false;
    for (int i = 0; i < 4; ++i)
        if (com_irq(i) == irq) line = line || raised_[size_t(i)];
    m_.pic.set_line(irq, line);
}

pty_line* com_ports::pty(int index) { return dynamic_cast<pty_line*>(far_[size_t(index)].get()); }

}  // namespace pc::devices
