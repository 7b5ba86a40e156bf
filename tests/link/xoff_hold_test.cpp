// An XOFF that no XON follows holds gridward's driver only for a bounded time.
#include <gtest/gtest.h>

#include <string>

#include "common/uart_driver.h"
#include "link/serial_port.h"
#include "tests/support/test_far_end.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

using gridward::serial_port;
using gridward::tick_counters;

TEST(link_xoff_hold, a_hold_without_xon_ends_after_its_limit_and_the_next_character_goes_out) {
    struct row {
        uint32_t wait_ticks;  // after the XOFF, before the next character
        const char* heard;
    };
    const row rows[] = {
        {4, "S"},                             // held, as before
        {uart::xoff_hold_limit_ticks - 4, "S"},
        {uart::xoff_hold_limit_ticks + 1, "S2"},  // the hold is over
    };
    for (const row& r : rows) {
        testing::test_pc t;
        testing::far_end far{t.pc().m};
        devices::uart* u = t.pc().com.port(0);
        u->connect(&far);
        far.attach(u);
        tick_counters ticks;
        serial_port port{ticks};
        port_config cfg{0, 0x3F8, 0, 1, 8, 1200};
        t.add_program("DRIVER", [&](int, char**) {
            far_ptr old = crt::getvect(0x1C);
            crt::setvect(0x1C, crt::interrupt_handler([&ticks, old](crt::regs& rr) {
                crt::chain_intr(old, rr);
                gridward::tick_step(ticks);
            }));
            port.serial_open(cfg);
            port.serial_putc('S');  // the far end answers with XOFF, and never with XON
            port.wait_seconds(0.1);
            ticks.tick_counter = uint16_t(r.wait_ticks);
            while (ticks.tick_counter) crt::relax();
            port.serial_putc('2');
            port.wait_seconds(0.1);
            port.serial_close(0);
            crt::setvect(0x1C, old);
            return 0;
        });
        ASSERT_EQ(t.run("wait-prompt\ntype \"driver\\r\"\nwait-prompt 1m\n"), 0) << t.failure();
        EXPECT_EQ(far.heard, r.heard) << r.wait_ticks;
        u->connect(nullptr);
    }
}

}  // namespace
}  // namespace pc
