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
    // COM1 and COM3 share IRQ 4, COM2 and COM4 IRQ 3.
    raised_[size_t(index)] = level;
    static_assert(com_irq(0) == com_irq(2) && com_irq(1) == com_irq(3) && com_irq(0) != com_irq(1));
    m_.pic.set_line(com_irq(index), level || raised_[size_t(index ^ 2)]);
}

pty_line* com_ports::pty(int index) { return dynamic_cast<pty_line*>(far_[size_t(index)].get()); }

}  // namespace pc::devices
