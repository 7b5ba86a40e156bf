// gridward's serial driver on the PC's 8250, against a far end the test plays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/serial_port.h"
#include "tests/support/test_far_end.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

using gridward::serial_port;
using gridward::tick_counters;

// A program that opens COM1 with the driver and a tick hook doing the shell's
// serial step, runs `body`, and closes.
struct driver_rig {
    testing::test_pc t;
    testing::far_end far{t.pc().m};
    tick_counters ticks;
    serial_port port{ticks};
    port_config cfg{0, 0x3F8, 0, 1, 8, 1200};

    driver_rig() {
        devices::uart* u = t.pc().com.port(0);
        u->connect(&far);
        far.attach(u);
    }
    // The far end goes before the PC does: the UART must forget it first.
    ~driver_rig() { t.pc().com.port(0)->connect(nullptr); }
    int run(std::function<void()> body, int keep_irq = 0) {
        t.add_program("DRIVER", [this, body, keep_irq](int, char**) {
            far_ptr old = crt::getvect(0x1C);
            crt::setvect(0x1C, crt::interrupt_handler([this, old](crt::regs& r) {
                crt::chain_intr(old, r);
                gridward::tick_step(ticks);
            }));
            port.serial_open(cfg);
            body();
            port.serial_close(keep_irq);
            crt::setvect(0x1C, old);
            return 0;
        });
        return t.run("wait-prompt\ntype \"driver\\r\"\nwait-prompt 5m\n");
    }
    // Waits until n characters are waiting or the ticks run out.
    void wait_for(int n, uint16_t limit_ticks = 400) {
        ticks.tick_counter = limit_ticks;
        while (port.serial_rx_count() < n && ticks.tick_counter) crt::relax();
    }
};

TEST(link_serial, wait_seconds_waits_its_count_of_ticks) {
    struct row {
        double seconds;
        uint32_t ticks;
    };
    const row rows[] = {{0, 1}, {0.06, 2}, {0.1, 2}, {0.2, 4}, {0.3, 6}, {0.5, 10}, {1.0, 19}};
    for (const row& r : rows) {
        driver_rig rig;
        uint32_t elapsed = 0;
        ASSERT_EQ(rig.run([&] {
            // Start right after a tick, as a count of N then ends at the N-th tick.
            uint32_t t0 = crt::peek(0x40, 0x6C);
            while (crt::peek(0x40, 0x6C) == t0) crt::relax();
            uint32_t start = crt::peek(0x40, 0x6C);
            rig.port.wait_seconds(r.seconds);
            elapsed = crt::peek(0x40, 0x6C) - start;
        }), 0) << rig.t.failure();
        EXPECT_EQ(elapsed, r.ticks) << r.seconds;
    }
}

// The run's one driver is flushed by rooms that never opened it, and after it
// handed the port back to the resident monitor: the UART's receive register is
// then another program's, and a flush must leave it alone.
TEST(link_serial, a_flush_of_a_closed_port_leaves_the_uart_alone) {
    driver_rig rig;
    rig.far.burst = 1;
    bool waiting_before = false, waiting_after = false;
    rig.t.add_program("CLOSED", [&](int, char**) {
        serial_port fresh{rig.ticks};
        fresh.serial_flush();  // never opened: nothing to touch
        rig.port.serial_open(rig.cfg);
        rig.port.serial_close(0);  // the UART's interrupt off: a byte stays in its register
        crt::outportb(0x3F8, 'G');
        for (int i = 0; i < 20000 && !(crt::inportb(0x3FD) & 0x01); ++i) crt::relax();
        waiting_before = crt::inportb(0x3FD) & 0x01;
        rig.port.serial_flush();
        waiting_after = crt::inportb(0x3FD) & 0x01;
        return 0;
    });
    ASSERT_EQ(rig.t.run("wait-prompt\ntype \"closed\r\"\nwait-prompt 30s\n"), 0) << rig.t.failure();
    EXPECT_TRUE(waiting_before) << "the far end's answer reached the UART";
    EXPECT_TRUE(waiting_after) << "the flush of a closed port read the UART's receive register";
}

TEST(link_serial, the_ring_wraps_and_reads_come_in_arrival_order) {
    driver_rig rig;
    rig.far.burst = 700;
    std::string first, second;
    ASSERT_EQ(rig.run([&] {
        rig.port.serial_putc('G');
        rig.wait_for(700);
        first = rig.port.serial_read(700);
        rig.port.serial_putc('G');
        rig.wait_for(700);
        second = rig.port.serial_read(rig.port.serial_rx_count());
    }), 0) << rig.t.failure();
    std::string expected;
    for (int i = 0; i < 700; ++i) expected += char('a' + i % 26);
    EXPECT_EQ(first, expected);
    EXPECT_EQ(second, expected);  // stored across the end of the ring
}

TEST(link_serial, flow_control_sends_xoff_once_above_900_and_xon_once_at_100) {
    driver_rig rig;
    rig.far.burst = 1000;
    int stored = 0;
    std::string read_back;
    ASSERT_EQ(rig.run([&] {
        rig.port.serial_putc('G');
        rig.wait_for(1000, 2000);
        stored = rig.port.serial_rx_count();
        read_back = rig.port.serial_read(stored);
        rig.port.wait_seconds(0.1);  // the XON on its way down the line
    }), 0) << rig.t.failure();
    EXPECT_EQ(stored, 1000);
    // After the G: one XOFF (on the 902nd character), one XON (when 100 were left).
    EXPECT_EQ(rig.far.heard, std::string("G") + char(uart::xoff) + char(uart::xon));
    EXPECT_EQ(read_back.size(), 1000u);
}

TEST(link_serial, xon_and_xoff_from_the_line_hold_and_release_one_character) {
    driver_rig rig;
    std::string text;
    ASSERT_EQ(rig.run([&] {
        rig.port.serial_putc('S');  // the far end answers with XOFF
        rig.port.wait_seconds(0.1);
        rig.port.serial_putc('1');  // held
        rig.port.serial_putc('2');  // replaces it
        rig.port.wait_seconds(0.1);
        rig.far.tx.send(uart::xon);
        rig.port.wait_seconds(0.2);
        text = rig.port.serial_read(rig.port.serial_rx_count());
    }), 0) << rig.t.failure();
    EXPECT_EQ(rig.far.heard, "S2");
    EXPECT_EQ(text, "");  // XON and XOFF never reach the text
}

TEST(link_serial, the_index_chooses_irq_and_vector) {
    struct row {
        int index;
        uint8_t vector, mask_bit;
    };
    for (row r : {row{0, 0x0C, 0x10}, row{1, 0x0B, 0x08}, row{2, 0x0C, 0x10}, row{3, 0x0B, 0x08}}) {
        driver_rig rig;
        rig.cfg.index = int16_t(r.index);
        far_ptr during{};
        uint8_t mask = 0xFF;
        ASSERT_EQ(rig.run([&] {
            during = crt::getvect(r.vector);
            mask = crt::inportb(0x21);
        }), 0) << rig.t.failure();
        EXPECT_NE(during, bios_iret) << r.index;
        EXPECT_EQ(mask & r.mask_bit, 0) << r.index;
        EXPECT_EQ(rig.t.pc().m.get_vector(r.vector), bios_iret) << r.index;  // the one there before
    }
}

TEST(link_serial, closing_with_keep_irq_leaves_the_uart_interrupting) {
    for (int keep : {0, 1}) {
        driver_rig rig;
        ASSERT_EQ(rig.run([] {}, keep), 0) << rig.t.failure();
        uint8_t mcr = rig.t.pc().m.ports.in(0x3FC), ier = rig.t.pc().m.ports.in(0x3F9);
        EXPECT_EQ((mcr & uart::mcr_out2) != 0, keep == 1) << keep;
        EXPECT_EQ(ier, keep ? 0x01 : 0x00) << keep;
    }
}

TEST(link_serial, port_presence_follows_the_bios_table) {
    testing::test_pc t([](pc_config& c) { c.com = {"ups", "none", "loop", "none"}; });
    bool present[4] = {};
    t.add_program("PRESENT", [&](int, char**) {
        for (int i = 0; i < 4; ++i) present[i] = serial_port::port_present(i);
        return 0;
    });
    ASSERT_EQ(t.run("wait-prompt\ntype \"present\\r\"\nwait-prompt\n"), 0) << t.failure();
    EXPECT_TRUE(present[0]);
    EXPECT_FALSE(present[1]);
    EXPECT_TRUE(present[2]);
    EXPECT_FALSE(present[3]);
}

}  // namespace
}  // namespace pc

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "pc/devices/pty_line.h"

namespace pc {
namespace {

// A host program on a pseudo-terminal plays the UPS: it hears what the driver
// sends and answers. Real time, bounded.
TEST(link_serial, the_driver_talks_to_a_host_program_on_a_pty) {
    testing::test_pc t([](pc_config& c) {
        c.com[0] = "pty";
        c.time = time_mode::real_time;
    });
    devices::pty_line* pty = t.pc().com.pty(0);
    ASSERT_NE(pty, nullptr) << t.pc().com.errors();
    std::string heard, answer;
    std::thread host([&, path = pty->path()] {
        int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
        if (fd < 0) return;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (heard.size() < 3 && std::chrono::steady_clock::now() < until) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char buf[16];
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) heard.append(buf, size_t(n));
        }
        if (heard == "F\r\r") (void)!::write(fd, "=>OK\r", 5);
        ::usleep(300000);
        ::close(fd);
    });
    gridward::tick_counters ticks;
    gridward::serial_port port(ticks);
    port_config cfg{0, 0x3F8, 0, 1, 8, 1200};
    t.add_program("ASK", [&](int, char**) {
        far_ptr old = crt::getvect(0x1C);
        crt::setvect(0x1C, crt::interrupt_handler([&, old](crt::regs& r) {
            crt::chain_intr(old, r);
            gridward::tick_step(ticks);
        }));
        port.serial_open(cfg);
        for (char c : std::string("F\r\r")) port.serial_putc(uint8_t(c));
        ticks.tick_counter = 36;
        while (port.serial_rx_count() < 5 && ticks.tick_counter) crt::relax();
        answer = port.serial_read(port.serial_rx_count());
        port.serial_close(0);
        crt::setvect(0x1C, old);
        return 0;
    });
    int status = t.run("wait-prompt\ntype \"ask\\r\"\nwait-prompt 10s\n");
    host.join();
    ASSERT_EQ(status, 0) << t.failure();
    EXPECT_EQ(heard, "F\r\r");
    EXPECT_EQ(answer, "=>OK\r");
}

}  // namespace
}  // namespace pc

namespace pc {
namespace {

TEST(link_serial, on_a_386_the_port_interrupt_is_passed_on_to_the_handler_before) {
    struct row {
        cpu_model cpu;
        bool chained;
    };
    for (row r : {row{cpu_model::i386, true}, row{cpu_model::i286, false}, row{cpu_model::i8086, false}}) {
        testing::test_pc t([&](pc_config& c) { c.cpu = r.cpu; });
        testing::far_end far{t.pc().m};
        devices::uart* u = t.pc().com.port(0);
        u->connect(&far);
        far.attach(u);
        far.burst = 5;
        gridward::tick_counters ticks;
        gridward::serial_port port(ticks);
        port_config cfg{0, 0x3F8, 0, 1, 8, 1200};
        int before_calls = 0, cls = 0;
        t.add_program("CHAIN", [&](int, char**) {
            crt::setvect(0x0C, crt::interrupt_handler([&](crt::regs&) { ++before_calls; }));
            port.serial_open(cfg);
            cls = port.cpu_class();
            port.serial_putc('G');
            long start = crt::clock();
            while (crt::clock() - start < 4) crt::relax();
            port.serial_close(0);
            return 0;
        });
        ASSERT_EQ(t.run("wait-prompt\ntype \"chain\\r\"\nwait-prompt\n"), 0) << t.failure();
        u->connect(nullptr);
        EXPECT_EQ(cls, r.cpu == cpu_model::i386 ? 386 : r.cpu == cpu_model::i286 ? 286 : 86);
        EXPECT_EQ(before_calls > 0, r.chained) << cls;
    }
}

}  // namespace
}  // namespace pc
