// gwlog's own serial link: its linear buffer, its flow control, its tick hook.
#include <gtest/gtest.h>

#include "resident/serial_link.h"
#include "tests/support/test_far_end.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

struct xoff_rig {
    testing::test_pc t;
    testing::far_end far{t.pc().m};
    gwlog::serial_link link;
    port_config cfg{0, 0x3F8, 0, 1, 8, 1200};

    xoff_rig() {
        devices::uart* u = t.pc().com.port(0);
        u->connect(&far);
        far.attach(u);
    }
    ~xoff_rig() { t.pc().com.port(0)->connect(nullptr); }
    int run(std::function<void()> body) {
        t.add_program("LINK", [this, body](int, char**) {
            link.serial_open(cfg);
            body();
            link.serial_close();
            return 0;
        });
        return t.run("wait-prompt\ntype \"link\\r\"\nwait-prompt 5m\n");
    }
    void wait_for(int n) {
        link.tick_counter = 400;
        while (link.rx_count() < n && link.tick_counter) crt::relax();
    }
};

TEST(resident_link, xoff_on_the_801st_character_xon_when_a_read_empties_the_buffer) {
    xoff_rig rig;
    rig.far.burst = 850;
    std::string heard_before_read;
    int after_read = -1;
    std::string next, before_empty;
    ASSERT_EQ(rig.run([&] {
        rig.link.serial_putc('G');
        rig.wait_for(850);
        heard_before_read = rig.far.heard;
        rig.link.serial_read(849);
        rig.link.wait_seconds(0.1);
        before_empty = rig.far.heard;  // 1 left: no XON yet
        rig.link.serial_read(1);
        after_read = rig.link.rx_count();
        // Emptied: the next character is stored in the first cell again.
        rig.far.burst = 3;
        rig.link.serial_putc('G');
        rig.wait_for(3);
        next = rig.link.serial_read(3);
        rig.link.wait_seconds(0.1);
    }), 0) << rig.t.failure();
    EXPECT_EQ(heard_before_read, std::string("G") + char(uart::xoff));
    EXPECT_EQ(before_empty, heard_before_read);
    EXPECT_EQ(after_read, 0);
    EXPECT_EQ(rig.far.heard, std::string("G") + char(uart::xoff) + char(uart::xon) + "G");
    EXPECT_EQ(next, "abc");
}

TEST(resident_link, a_full_buffer_discards_until_a_read_empties_it) {
    xoff_rig rig;
    rig.far.burst = 1100;
    int stored = 0;
    ASSERT_EQ(rig.run([&] {
        rig.link.serial_putc('G');
        rig.link.tick_counter = 300;
        while (rig.link.tick_counter) crt::relax();
        stored = rig.link.rx_count();
    }), 0) << rig.t.failure();
    EXPECT_EQ(stored, 1000);
}

TEST(resident_link, closing_drops_dtr_rts_and_out2_and_gives_the_vectors_back) {
    xoff_rig rig;
    ASSERT_EQ(rig.run([&] {
        crt::outportb(0x3FC, uint8_t(crt::inportb(0x3FC) | 0x03));  // DTR and RTS up
        // Opening again does not chain the tick hook to itself.
        rig.link.serial_open(rig.cfg);
        uint16_t t0 = crt::peek(0x40, 0x6C);
        rig.link.tick_counter = 5;
        while (rig.link.tick_counter) crt::relax();
        EXPECT_EQ(uint16_t(crt::peek(0x40, 0x6C) - t0), 5);
    }), 0) << rig.t.failure();
    uint8_t mcr = rig.t.pc().m.ports.in(0x3FC);
    EXPECT_EQ(mcr & 0x0B, 0);
    EXPECT_EQ(rig.t.pc().m.ports.in(0x3F9), 0);
    EXPECT_EQ(rig.t.pc().m.get_vector(0x0C), bios_iret);
    EXPECT_EQ(rig.t.pc().m.get_vector(0x1C), bios_iret);
}

}  // namespace
}  // namespace pc
