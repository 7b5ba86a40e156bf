// The serial ports as a DOS program finds them: the BIOS table lists exactly the
// configured ones, and a program that drives COM1 under interrupts the way the
// resident monitor does gets every answer of the default UPS it relies on.
#include <gtest/gtest.h>

#include "pc/bios/bda.h"
#include "pc/crt/crt.h"
#include "pc/sim/modem.h"
#include "pc/sim/ups.h"
#include "tests/devices/serial_program.h"
#include "pc/sim/far_end_test_side.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

TEST(uart_ports, exist_only_as_configured_and_the_bios_table_lists_exactly_those) {
    struct row {
        std::array<std::string, 4> com;
        std::array<uint16_t, 4> table;
    };
    const row rows[] = {
        {{"ups:type0", "none", "none", "none"}, {0x3F8, 0, 0, 0}},
        {{"none", "modem", "none", "loop"}, {0x2F8, 0x2E8, 0, 0}},
        {{"ups", "ups:type1", "loop", "modem"}, {0x3F8, 0x2F8, 0x3E8, 0x2E8}},
        {{"none", "none", "none", "none"}, {0, 0, 0, 0}},
    };
    for (const row& r : rows) {
        testing::test_pc t([&](pc_config& c) { c.com = r.com; });
        std::array<uint16_t, 4> table{};
        uint16_t equipment = 0;
        std::array<uint8_t, 4> lcr{};
        t.add_program("LOOK", [&](int, char**) {
            for (int i = 0; i < 4; ++i) {
                table[size_t(i)] = crt::peek(bda::segment, uint16_t(bda::com_ports + 2 * i));
                lcr[size_t(i)] = crt::inportb(uint16_t(devices::com_bases[size_t(i)] + 3));
            }
            regs e;
            crt::int86(0x11, &e, &e);
            equipment = e.ax;
            return 0;
        });
        ASSERT_EQ(t.run("wait-prompt\ntype \"look\\r\"\nwait-prompt\n"), 0) << t.failure();
        EXPECT_EQ(table, r.table) << r.com[0] << " " << r.com[1] << " " << r.com[2] << " " << r.com[3];
        int count = 0;
        for (int i = 0; i < 4; ++i) {
            bool there = r.com[size_t(i)] != "none";
            count += there;
            EXPECT_EQ(lcr[size_t(i)], there ? 0x00 : 0xFF) << "COM" << i + 1 << ": a missing port reads the open bus";
        }
        EXPECT_EQ((equipment >> 9) & 7, count);
    }
}

TEST(ups_on_com1, answers_the_resident_monitors_start_up_and_poll_under_interrupts) {
    testing::test_pc t;  // the default PC: a type-0 UPS on COM1
    std::string start_answer, d16_answer, poll_answer;
    std::vector<std::string> trace;
    t.pc().m.log.listener = [&](const std::string& line) { trace.push_back(line); };
    t.add_program("MON", [&](int, char**) {
        testing::serial_program port(0);
        port.open();
        port.send(std::string("\x08\x03\r", 3));
        port.send("PW5173\rPR 79 1\rPW\r");
        port.drain(4);
        port.send("F\r");
        port.wait_for(83, 55);
        start_answer = port.received;
        d16_answer = port.exchange("D 16\r", 19);
        port.exchange("PW5173\rPR 10 0704\rPR 0 0930\rPW\r", 4);
        port.drain(2);  // as every poll starts
        port.send("F\rD 16\r");
        port.wait_ticks(54);
        poll_answer = port.received;
        port.close();
        return 0;
    });
    ASSERT_EQ(t.run("wait-prompt\ntype \"mon\\r\"\nwait-prompt 60s\n"), 0) << t.failure();
    ASSERT_GE(start_answer.size(), 84u) << start_answer;
    EXPECT_TRUE(testing::frame_sum_ok(start_answer.substr(4, 80)));
    EXPECT_EQ(start_answer.substr(4, 2), "12") << "the UPS clock's month";
    EXPECT_NE(d16_answer.find('%'), std::string::npos) << d16_answer;
    ASSERT_GT(poll_answer.size(), 114u) << poll_answer;
    EXPECT_TRUE(testing::frame_sum_ok(poll_answer.substr(4, 80)));
    EXPECT_EQ(poll_answer.substr(4, 6), "070409") << "the clock as set, running on";
    size_t p = poll_answer.find('%', 70);
    ASSERT_LT(p, 170u);
    EXPECT_EQ(poll_answer.substr(p + 2, 3), "045");
    // The trace has every byte both ways; the echo interleaves them as on the line.
    auto traced = [&](const std::string& what) {
        for (const std::string& l : trace)
            if (l.find(what) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(traced(" COM1 UPS type 0"));
    EXPECT_TRUE(traced(" COM1> \"F\\r\"")) << "what the PC sent";
    EXPECT_TRUE(traced(" COM1< \" 070409")) << "the frame that came back";
}

TEST(modem_on_com2, dials_the_ups_and_carries_the_protocol_on_irq_3) {
    testing::test_pc t([](pc_config& c) {
        c.com = {"none", "modem", "none", "none"};
    });
    std::string setup, at, dialled, frame;
    t.add_program("DIAL", [&](int, char**) {
        testing::serial_program port(1);
        port.open();
        setup = port.exchange("ATE0Q0V0S7=30X4\r", 6);
        at = port.exchange("AT\r", 6);
        port.received.clear();
        port.send("ATDT5551234\r");
        port.wait_for(0, 638);
        port.wait_ticks(2);
        dialled = port.received;
        frame = port.exchange("\x08\x03\rF\r", 30);
        port.close();
        return 0;
    });
    sim::modem* mo = t.pc().com.far_end_as<sim::modem>(1);
    ASSERT_NE(mo, nullptr);
    mo->set_number("555 1234", sim::dial_outcome::ups_type1);
    ASSERT_EQ(t.run("wait-prompt\ntype \"dial\\r\"\nwait-prompt 60s\n"), 0) << t.failure();
    EXPECT_EQ(setup, "ATE0Q0V0S7=30X4\r0\r");
    EXPECT_EQ(at, "0\r");
    EXPECT_EQ(dialled, "5\r");
    size_t f = frame.find("F=");
    ASSERT_NE(f, std::string::npos) << frame;
    EXPECT_TRUE(testing::frame_sum_ok(frame.substr(f + 2, 80)));
}

}  // namespace
}  // namespace pc
