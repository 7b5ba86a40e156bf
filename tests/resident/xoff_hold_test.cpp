// An XOFF that no XON follows holds gwlog's link only for a bounded time.
#include <gtest/gtest.h>

#include "common/uart_driver.h"
#include "resident/serial_link.h"
#include "tests/support/test_far_end.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

TEST(resident_xoff_hold, a_hold_without_xon_ends_after_its_limit) {
    struct row {
        uint16_t wait_ticks;
        const char* heard;
    };
    const row rows[] = {
        {uint16_t(uart::xoff_hold_limit_ticks - 4), "S"},
        {uint16_t(uart::xoff_hold_limit_ticks + 2), "S2"},
    };
    for (const row& r : rows) {
        testing::test_pc t;
        testing::far_end far{t.pc().m};
        devices::uart* u = t.pc().com.port(0);
        u->connect(&far);
        far.attach(u);
        gwlog::serial_link link;
        port_config cfg{0, 0x3F8, 0, 1, 8, 1200};
        t.add_program("LINK", [&](int, char**) {
            link.serial_open(cfg);
            link.serial_putc('S');
            link.wait_seconds(0.1);
            link.tick_counter = r.wait_ticks;
            while (link.tick_counter) crt::relax();
            link.serial_putc('2');
            link.wait_seconds(0.1);
            link.serial_close();
            return 0;
        });
        ASSERT_EQ(t.run("wait-prompt\ntype \"link\\r\"\nwait-prompt 1m\n"), 0) << t.failure();
        EXPECT_EQ(far.heard, r.heard) << r.wait_ticks;
        u->connect(nullptr);
    }
}

}  // namespace
}  // namespace pc
