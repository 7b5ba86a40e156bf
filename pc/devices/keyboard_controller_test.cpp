// The keyboard controller: keys pressed together are handed over one IRQ 1 at a
// time, a keyboard's interval apart, with their scan codes on port 60h.
#include "pc/devices/keyboard_controller.h"

#include <gtest/gtest.h>

#include <vector>

namespace pc {
namespace {

using devices::keyboard_controller;

struct handed_over {
    nanoseconds at;
    uint8_t scan;
    uint16_t word;
};

TEST(keyboard_controller, keys_come_one_irq_at_a_time_with_their_scan_codes_on_port_60h) {
    machine m{cpu_model::i386, time_mode::virtual_time};
    code_area area{{0xF000, 0x1000}, 0x400, 0, 0};
    keyboard_controller kbc{m};
    m.out(0x21, uint8_t(~(1u << keyboard_controller::irq)));  // no BIOS: only the keyboard's IRQ
    std::vector<handed_over> got;
    m.set_vector(0x09, m.code.add(area, [&](regs&) {
        uint8_t scan = m.in(keyboard_controller::data_port);
        got.push_back({m.now(), scan, kbc.take()});
        m.out(0x20, 0x20);
    }));

    EXPECT_EQ(kbc.take(), keyboard_controller::no_key);
    kbc.press(0x1E61);  // a
    kbc.press(0x3062);  // b
    kbc.press(0x1C0D);  // Enter
    EXPECT_TRUE(kbc.queued());
    m.consume(10 * ns_per_ms);

    ASSERT_EQ(got.size(), 3u);
    const uint8_t scans[] = {0x1E, 0x30, 0x1C};
    const uint16_t words[] = {0x1E61, 0x3062, 0x1C0D};
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].scan, scans[i]) << i;
        EXPECT_EQ(got[i].word, words[i]) << i;
        if (i == 0) continue;
        nanoseconds gap = got[i].at - got[i - 1].at;
        EXPECT_GE(gap, ns_per_ms) << i;
        EXPECT_LT(gap, 2 * ns_per_ms) << i;
    }
    EXPECT_FALSE(kbc.queued());
    // With nothing to hand over, the port keeps the last key's code.
    EXPECT_EQ(m.in(keyboard_controller::data_port), 0x1C);
    EXPECT_EQ(kbc.take(), keyboard_controller::no_key);
}

}  // namespace
}  // namespace pc
