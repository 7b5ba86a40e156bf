#pragma once
// A far end on a bare machine, with the PC's side of the cable played by the
// test: what it sends leaves at 1200 baud 8N1, what comes back is kept with the
// time each character arrived.
#include <string>
#include <string_view>
#include <vector>

#include "pc/devices/line.h"
#include "pc/devices/line_sender.h"
#include "pc/machine/machine.h"

namespace pc::testing {

struct pc_side : devices::line_port {
    explicit pc_side(machine& mm) : m(mm) {}
    void receive(uint8_t byte, const devices::line_format& sent_as) override {
        got += char(devices::decode(byte, sent_as, format).byte);
        times.push_back(m.now());
    }
    void set_modem_inputs(const devices::modem_inputs& in) override { lines = in; }

    machine& m;
    devices::line_format format = devices::sim_format;  // how the PC's receiver is set
    std::string got;
    std::vector<nanoseconds> times;
    devices::modem_inputs lines;
};

struct far_end_bench {
    far_end_bench() { m.out(0x21, 0xFF); }  // no BIOS here: keep the timer's IRQ away

    // `far` receives what the test sends.
    void plug(devices::line_backend& far) {
        far_ = &far;
        far.attach(&pc);
    }
    void send(std::string_view text, const devices::line_format& f = devices::sim_format) {
        for (char c : text) tx.send(uint8_t(c), f);
    }
    void run(nanoseconds d) { m.consume(d); }
    // Sends and lets `d` pass; what came back meanwhile.
    std::string exchange(std::string_view text, nanoseconds d = 2 * ns_per_s) {
        pc.got.clear();
        pc.times.clear();
        send(text);
        run(d);
        return pc.got;
    }
    nanoseconds now() const { return m.now(); }

    machine m{cpu_model::i386, time_mode::virtual_time};
    pc_side pc{m};
    devices::line_backend* far_ = nullptr;
    devices::line_sender tx{m, [this](uint8_t b, const devices::line_format& f) {
                                if (far_) far_->transmit(b, f);
                            }};
};

// The sum rule of the status frame: 40 pairs adding up to a multiple of 256, each
// character worth what the readers' digit rule gives it (a "-" counts -10).
inline bool frame_sum_ok(std::string_view f) {
    if (f.size() < 80) return false;
    auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'z' ? c - 87 : c - 55; };
    int sum = 0;
    for (size_t i = 0; i < 80; i += 2) sum += 16 * digit(f[i]) + digit(f[i + 1]);
    return sum % 256 == 0;
}

inline bool all_hex(std::string_view f) {
    for (char c : f)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace pc::testing
