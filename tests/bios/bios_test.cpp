// The BIOS services as DOS programs use them, on a booted PC.
#include <gtest/gtest.h>

#include "pc/bios/bda.h"
#include "pc/crt/crt.h"
#include "pc/crt/stdio.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

using crt::regs;

// The BIOS keyboard buffer is a ring of sixteen words with one always left free, so that full and
// empty can be told apart. Twenty presses therefore leave fifteen keys, and the other five each
// ring the bell.
TEST(bios_keyboard, a_full_buffer_beeps_and_keeps_the_first_fifteen_keys) {
    testing::test_pc t;
    std::vector<uint16_t> got;
    int bells = 0;
    t.add_program("SLOW", [&](int, char**) {
        // A fast typist: twenty keys arrive before the program reads any.
        for (int i = 0; i < 20; ++i) t.pc().keyboard.press(0x1E61);
        // Eighteen ticks are about a second, time for the presses to go through the keyboard
        // interrupt before the first read makes room in the buffer.
        long start = crt::clock();
        while (crt::clock() - start < 18) crt::relax();
        while (crt::bioskey(1)) got.push_back(uint16_t(crt::bioskey(0)));
        return 0;
    });
    t.pc().b.on_bell = [&] { ++bells; };
    ASSERT_EQ(t.run("wait-prompt\ntype \"slow\\r\"\nwait-prompt\n"), 0) << t.failure();
    EXPECT_EQ(got.size(), 15u);
    EXPECT_EQ(bells, 5);
}

TEST(bios_keyboard, ctrl_break_calls_int_1bh_and_leaves_a_zero_key) {
    testing::test_pc t;
    int breaks = 0;
    // Starts at a value other than the expected zero, so the check cannot pass if the read never
    // happens.
    uint16_t key = 0xFFFF;
    t.add_program("BRK", [&](int, char**) {
        far_ptr old = crt::getvect(0x1B);
        crt::setvect(0x1B, crt::interrupt_handler([&](regs&) { ++breaks; }));
        key = uint16_t(crt::bioskey(0));
        // DOS does not restore this vector when a program ends; left alone, a later Ctrl-Break
        // would still enter this handler.
        crt::setvect(0x1B, old);
        return 0;
    });
    ASSERT_EQ(t.run("wait-prompt\ntype \"brk\\r\"\nwait 100ms\nkey Ctrl-Break\nwait-prompt\n"), 0) << t.failure();
    EXPECT_EQ(breaks, 1);
    EXPECT_EQ(key, 0x0000);
}

TEST(bios_clock, tick_count_starts_at_the_time_of_day_and_wraps_at_midnight) {
    // Boot at 23:59:50: ten seconds later the count has wrapped and INT 1Ah
    // reports the midnight flag once.
    testing::test_pc t([](pc_config& c) { c.boot_clock = 1798070400 - 10; });
    uint32_t at_start = 0, after = 0;
    uint8_t flag_first = 0, flag_second = 0;
    t.add_program("CLK", [&](int, char**) {
        regs r;
        r.ah = 0;
        crt::int86(0x1A, &r, &r);
        at_start = (uint32_t(r.cx) << 16) | r.dx;
        // The loop waits 400 ticks, about 22 seconds, and also ends if clock() falls below its
        // start, as it would if it went back at midnight.
        long start = crt::clock();
        while (crt::clock() >= start && crt::clock() - start < 400) crt::relax();
        r.ah = 0;
        crt::int86(0x1A, &r, &r);
        after = (uint32_t(r.cx) << 16) | r.dx;
        // Reading the count with AH=00h returns the midnight flag in AL and clears it, so the
        // second read has to give 0.
        flag_first = r.al;
        r.ah = 0;
        crt::int86(0x1A, &r, &r);
        flag_second = r.al;
        return 0;
    });
    ASSERT_EQ(t.run("wait-prompt\ntype \"clk\\r\"\nwait-prompt 60s\n"), 0) << t.failure();
    // Ten seconds are about 182 ticks; the tolerance of 25 leaves over a second for booting and
    // typing the command.
    EXPECT_NEAR(double(at_start), double(bda::ticks_per_day) - 10 * 18.2065, 25);
    // Some 182 of the 400 ticks pass before midnight, which leaves about 218; a count that had not
    // wrapped would be over a million.
    EXPECT_LT(after, 400u);
    EXPECT_EQ(flag_first, 1);
    EXPECT_EQ(flag_second, 0);
}

TEST(bios_clock, dos_date_and_time_follow_the_machine_clock) {
    testing::test_pc t([](pc_config& c) { c.boot_clock = 1798070400 + 13 * 3600; });  // 2026-12-24 13:00
    regs date, time;
    t.add_program("NOW", [&](int, char**) {
        date.ah = 0x2A;
        crt::intdos(&date, &date);
        time.ah = 0x2C;
        crt::intdos(&time, &time);
        return 0;
    });
    // The 90 seconds carry the clock from 13:00 into 13:01, so the minute checked below shows that
    // DOS's time advances and is not just the boot time.
    ASSERT_EQ(t.run("wait 90s\nwait-prompt\ntype \"now\\r\"\nwait-prompt\n"), 0) << t.failure();
    EXPECT_EQ(date.cx, 2026);
    EXPECT_EQ(date.dh, 12);
    EXPECT_EQ(date.dl, 24);
    EXPECT_EQ(date.al, 4);  // a Thursday
    EXPECT_EQ(time.ch, 13);
    EXPECT_EQ(time.cl, 1);
}

// DOS's set-date and set-time calls move the PC's clock: the date, the time, the
// tick count and what a file written afterwards carries. Values that are no
// date or time are refused with AL FFh and change nothing.
TEST(bios_clock, dos_sets_the_pcs_clock_and_refuses_what_is_no_date_or_time) {
    struct call {
        uint8_t ah, ch, cl, dh, dl;
        uint16_t cx;
        uint8_t al;  // what DOS answers
    };
    // The two accepted calls come last, so the clock read after the loop stands at 29 February
    // 2000, 23:59:58.50.
    const call calls[] = {
        {0x2B, 0, 0, 2, 30, 2000, 0xFF},  // 30 February
        {0x2B, 0, 0, 2, 29, 2100, 0xFF},  // past 2099
        {0x2B, 0, 0, 1, 1, 1979, 0xFF},
        {0x2B, 0, 0, 13, 1, 2000, 0xFF},
        {0x2D, 24, 0, 0, 0, 0, 0xFF},
        {0x2D, 0, 60, 0, 0, 0, 0xFF},
        {0x2D, 0, 0, 0, 100, 0, 0xFF},
        {0x2B, 0, 0, 2, 29, 2000, 0},  // a leap day
        {0x2D, 23, 59, 58, 50, 0, 0},
    };
    testing::test_pc t([](pc_config& c) { c.boot_clock = 1798070400 + 13 * 3600; });  // 2026-12-24 13:00
    std::vector<uint8_t> answers;
    regs date, time, later;
    uint32_t ticks = 0;
    t.add_program("SETCLK", [&](int, char**) {
        for (const call& c : calls) {
            regs r;
            r.ah = c.ah;
            r.ch = c.ch;
            r.cl = c.cl;
            r.dh = c.dh;
            r.dl = c.dl;
            // CX overlaps CH and CL. The year must be stored after them or they would wipe it, and
            // a set-time call must skip this or its hour and minute would become zero.
            if (c.ah == 0x2B) r.cx = c.cx;
            crt::intdos(&r, &r);
            answers.push_back(r.al);
        }
        date.ah = 0x2A;
        crt::intdos(&date, &date);
        time.ah = 0x2C;
        crt::intdos(&time, &time);
        ticks = crt::peek(bda::segment, bda::tick_count) | uint32_t(crt::peek(bda::segment, bda::tick_count + 2)) << 16;
        crt::delay(2000);  // past midnight
        later.ah = 0x2A;
        crt::intdos(&later, &later);
        // Written at about half a second past midnight, so its directory entry should carry 1
        // March, which the DIR typed afterwards shows.
        crt::FILE* f = crt::fopen("C:\\STAMP.TXT", "w");
        crt::fputs("x", f);
        crt::fclose(f);
        return 0;
    });
    ASSERT_EQ(t.run("wait-prompt\ntype \"setclk\\r\"\nwait-prompt\ntype \"dir \\\\stamp.txt\\r\"\nwait-prompt\n"), 0)
        << t.failure();
    // Stops the test here if a call went unanswered, since the loop below pairs answers with calls
    // by index.
    ASSERT_EQ(answers.size(), std::size(calls));
    for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], calls[i].al) << "call " << i;
    EXPECT_EQ(date.cx, 2000);
    EXPECT_EQ(date.dh, 2);
    EXPECT_EQ(date.dl, 29);
    EXPECT_EQ(date.al, 2);  // a Tuesday
    EXPECT_EQ(time.ch, 23);
    EXPECT_EQ(time.cl, 59);
    EXPECT_EQ(time.dh, 58);
    // 23:59:58.50 is 1.5 seconds before midnight, so the count should be about 27 ticks short of a
    // full day. The timer runs at 1193182 Hz and ticks once in 65536 counts.
    EXPECT_NEAR(double(ticks), (86400 - 1.5) * 1193182.0 / 65536, 1);
    // Month and day in one number: 3 * 100 + 1 is 1 March, the day after the leap day.
    EXPECT_EQ(later.dh * 100 + later.dl, 301) << "the clock runs on from what was set";
    EXPECT_NE(t.pc().screen_text().find("03-01-00"), std::string::npos) << t.pc().screen_text();
}

TEST(bios_equipment, memory_size_and_printer_ports_come_from_the_configuration) {
    testing::test_pc t([](pc_config& c) {
        c.memory_kb = 512;
        c.lpt[0] = "off";
    });
    regs mem, equip;
    uint16_t lpt1 = 0;
    t.add_program("EQ", [&](int, char**) {
        crt::int86(0x12, &mem, &mem);
        crt::int86(0x11, &equip, &equip);
        lpt1 = crt::peek(bda::segment, bda::lpt_ports);
        return 0;
    });
    ASSERT_EQ(t.run("wait-prompt\ntype \"eq\\r\"\nwait-prompt\n"), 0) << t.failure();
    EXPECT_EQ(mem.ax, 512);
    // Bits 14 and 15 count the printer ports. LPT1 is counted although its printer is set to
    // "off", because the port itself is still there.
    EXPECT_EQ(equip.ax >> 14, 1);       // one printer
    EXPECT_EQ((equip.ax >> 9) & 7, 1);  // the default UPS on COM1
    EXPECT_EQ(lpt1, 0x378);
}

// The program hooks INT 13h to mark when a disk call is running and INT 1Ch to count timer ticks
// in that time. With interrupts held off during the access, no tick could be counted.
TEST(bios_disk, dos_file_accesses_go_through_int_13h_with_interrupts_on) {
    // A tick comes about every 55 ms, so an access this slow is long enough for one to fall inside
    // it.
    testing::test_pc t([](pc_config& c) { c.disk_latency = 100 * ns_per_ms; });
    int calls = 0, ticks_during = 0;
    bool in_disk = false;
    t.add_program("DSK", [&](int, char**) {
        far_ptr old13 = crt::getvect(0x13), old1c = crt::getvect(0x1C);
        crt::setvect(0x13, crt::interrupt_handler([&, old13](regs& r) {
            ++calls;
            in_disk = true;
            // The old handler has to return here, because in_disk must stay set for the whole
            // access and be cleared straight after it.
            crt::chain_intr(old13, r);
            in_disk = false;
        }));
        crt::setvect(0x1C, crt::interrupt_handler([&, old1c](regs& r) {
            if (in_disk) ++ticks_during;
            crt::chain_intr(old1c, r);
        }));
        crt::FILE* f = crt::fopen("DISK.TXT", "w");
        crt::fputs("x", f);
        crt::fclose(f);
        // Both vectors go back before the program ends, or later disk calls and ticks would still
        // run its handlers.
        crt::setvect(0x13, old13);
        crt::setvect(0x1C, old1c);
        return 0;
    });
    ASSERT_EQ(t.run("wait-prompt\ntype \"dsk\\r\"\nwait-prompt\n"), 0) << t.failure();
    EXPECT_GE(calls, 3);  // create, write, close
    EXPECT_GE(ticks_during, 3);
}

}  // namespace
}  // namespace pc
