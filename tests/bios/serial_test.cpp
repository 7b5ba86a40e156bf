// INT 14h, the BIOS's serial service: against a loopback plug, a UPS whose cable
// is pulled, and ports that are not there. Each case is one call made in order by
// one program; what it returns and the machine time it took are checked.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pc/bios/bda.h"
#include "pc/bios/bios.h"
#include "pc/crt/crt.h"
#include "pc/devices/line.h"
#include "tests/support/test_pc.h"
#include "tests/support/time_units.h"

namespace pc {
namespace {

using crt::regs;

struct step {
    const char* what;
    uint8_t ah, al;
    uint16_t dx;
    uint8_t ah_mask, ah_is;  // (AH & mask) == is
    int al_is;               // -1: not looked at
    nanoseconds took_min, took_max;
    std::function<void()> before = {};  // runs in the program before the call
};

struct outcome {
    uint8_t ah = 0, al = 0;
    nanoseconds took = 0;
};

using namespace time_units;
// 1200 8N1, 9600 7E1, as AH=00h takes them in AL.
constexpr uint8_t at_1200_8n1 = 0x83, at_9600_7e1 = 0xFA;

std::vector<outcome> run_steps(testing::test_pc& t, const std::vector<step>& steps,
                               const std::string& before_program = "") {
    std::vector<outcome> got;
    t.add_program("T", [&](int, char**) {
        for (const step& st : steps) {
            if (st.before) st.before();
            regs r;
            r.ah = st.ah;
            r.al = st.al;
            r.dx = st.dx;
            nanoseconds start = t.pc().m.now();
            crt::int86(0x14, &r, &r);
            got.push_back({r.ah, r.al, t.pc().m.now() - start});
        }
        return 0;
    });
    EXPECT_EQ(t.run("wait-prompt\n" + before_program + "type \"t\\r\"\nwait-prompt 60s\n"), 0) << t.failure();
    return got;
}

void check(const std::vector<step>& steps, const std::vector<outcome>& got) {
    ASSERT_EQ(got.size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        const step& st = steps[i];
        const outcome& o = got[i];
        EXPECT_EQ(o.ah & st.ah_mask, st.ah_is) << st.what << ": AH " << int(o.ah);
        if (st.al_is >= 0) {
            EXPECT_EQ(o.al, st.al_is) << st.what << ": AL " << int(o.al);
        }
        EXPECT_GE(o.took, st.took_min) << st.what;
        EXPECT_LE(o.took, st.took_max) << st.what;
    }
}

TEST(bios_serial, a_loopback_plug_sends_receives_and_times_out) {
    testing::test_pc t([](pc_config& c) { c.com[0] = "loop"; });
    const uint8_t all = 0xFF, thre = 0x20, ready = 0x01;
    const std::vector<step> steps = {
        // The rate and frame are set; the modem lines are still down (DTR and RTS off).
        {"initialise 1200 8N1", 0x00, at_1200_8n1, 0, all, 0x60, 0x00, 0, 100 * us},
        {"send 'A': DSR and CTS come with DTR and RTS", 0x01, 'A', 0, com_timeout | thre, thre, 'A', 0, 100 * us},
        {"receive 'A' one character time later", 0x02, 0, 0, all, 0x00, 'A', 8 * ms, 9 * ms},
        {"status: line, and modem lines CTS DSR DCD", 0x03, 0, 0, all, 0x60, -1, 0, 100 * us},
        {"receive with nothing sent times out after a second", 0x02, 0, 0, com_timeout, com_timeout, -1,
         s - 60 * ms, s + 60 * ms},
        {"initialise 9600 7E1", 0x00, at_9600_7e1, 0, com_timeout, 0, -1, 0, 100 * us},
        {"send 'B'", 0x01, 'B', 0, com_timeout, 0, 'B', 0, 100 * us},
        {"receive 'B' after ten bits at 9600", 0x02, 0, 0, com_timeout | ready, 0, 'B', 1000 * us, 1100 * us},
        {"the time-out comes from the data area", 0x02, 0, 0, com_timeout, com_timeout, -1, 3 * s - 60 * ms,
         3 * s + 60 * ms, [] { crt::pokeb(bda::segment, bda::com_timeouts, 3); }},
        {"a port number past COM4", 0x03, 0, 4, all, com_timeout, -1, 0, 100 * us},
    };
    std::vector<outcome> got = run_steps(t, steps);
    check(steps, got);
    ASSERT_EQ(got.size(), steps.size());
    EXPECT_EQ(got[3].al & 0xF0, 0xB0) << "CTS, DSR and DCD from the plug";
    devices::uart* u = t.pc().com.port(0);
    EXPECT_EQ(u->format(), (devices::line_format{12, 0x1A})) << "9600 7E1 as the last AH=00h set it";
    EXPECT_EQ(t.pc().m.in(0x3F8 + 1), 0) << "AH=00h leaves the UART's interrupts off";
}

TEST(bios_serial, a_pulled_cable_times_out_the_send) {
    testing::test_pc t;  // the UPS on COM1
    const std::vector<step> steps = {
        {"initialise 1200 8N1", 0x00, at_1200_8n1, 0, com_timeout, 0, -1, 0, 100 * us},
        {"send: DSR and CTS never come", 0x01, 'F', 0, com_timeout, com_timeout, 'F', s - 60 * ms, s + 60 * ms},
    };
    std::vector<outcome> got = run_steps(t, steps, "ups cable off\n");
    check(steps, got);
}

TEST(bios_serial, a_port_that_is_not_there_answers_with_the_time_out_at_once) {
    testing::test_pc t([](pc_config& c) { c.com = {"none", "none", "none", "none"}; });
    std::vector<step> steps;
    for (uint8_t ah : {0x00, 0x01, 0x02, 0x03})
        steps.push_back({"COM1 absent", ah, at_1200_8n1, 0, 0xFF, com_timeout, -1, 0, 10 * us});
    steps.push_back({"COM4 absent", 0x01, 'x', 3, 0xFF, com_timeout, -1, 0, 10 * us});
    check(steps, run_steps(t, steps));
}

TEST(bios_serial, the_bios_leaves_a_uart_as_it_finds_it_at_boot) {
    // Only AH=00h (or a program of its own) sets a rate: the chip keeps its own
    // 9600 baud and cleared line control until then.
    testing::test_pc t([](pc_config& c) { c.com[1] = "loop"; });
    ASSERT_EQ(t.run("wait-prompt\n"), 0) << t.failure();
    for (int i : {0, 1}) EXPECT_EQ(t.pc().com.port(i)->format(), (devices::line_format{12, 0x00})) << i;
    EXPECT_EQ(t.pc().m.mem.read8(bda::base + bda::com_timeouts), 1);
}

}  // namespace
}  // namespace pc
