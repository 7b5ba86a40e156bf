#include "pc/machine/machine.h"
#include "pc/machine/host_latency.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

namespace pc {
namespace {

struct machine_fixture : ::testing::Test {
    machine m{cpu_model::i386, time_mode::virtual_time};
    code_area area{{0xF000, 0x1000}, 0x400, 0, 0};
};

TEST_F(machine_fixture, timer_ticks_at_eighteen_point_two_hertz_without_drift) {
    std::vector<nanoseconds> at;
    m.set_vector(0x08, m.code.add(area, [&](regs&) {
        at.push_back(m.now());
        m.out(0x20, 0x20);
    }));
    m.consume(3600 * ns_per_s);
    // 1193182 / 65536 Hz for an hour: 65543.4 ticks, each at its exact time.
    ASSERT_EQ(at.size(), 65543u);
    EXPECT_EQ(m.timer.ticks(), 65543u);
    for (size_t k = 0; k < at.size(); ++k)
        ASSERT_EQ(at[k], pit_clocks_to_ns((k + 1) * 65536)) << "tick " << k + 1;

    // Channel 0 loaded with 1193 (about 1 kHz) counts its periods from the load.
    nanoseconds loaded = m.now();
    m.out(0x43, 0x36);
    m.out(0x40, 1193 & 0xFF);
    m.out(0x40, 1193 >> 8);
    loaded += 2 * ns_per_us;  // the load takes effect with the last write, two port writes later
    at.clear();
    m.consume(10 * ns_per_s);
    ASSERT_GE(at.size(), 9990u);
    for (size_t k = 0; k < at.size(); ++k)
        ASSERT_EQ(at[k], loaded + pit_clocks_to_ns((k + 1) * 1193)) << "tick " << k + 1 << " after the load";
}

TEST_F(machine_fixture, irq_is_not_delivered_again_before_eoi) {
    int ticks = 0;
    m.set_vector(0x08, m.code.add(area, [&](regs&) { ++ticks; }));
    m.consume(2 * ns_per_s);
    EXPECT_EQ(ticks, 1);
    m.out(0x20, 0x20);
    m.consume(ns_per_s / 10);
    EXPECT_EQ(ticks, 2);
}

TEST_F(machine_fixture, nested_ticks_reach_only_a_handler_that_sent_eoi_and_enabled) {
    struct row {
        bool send_eoi, enable;
        int expected_depth;
    };
    for (row r : {row{false, false, 1}, row{true, false, 1}, row{false, true, 1}, row{true, true, 2}}) {
        machine mm{cpu_model::i386, time_mode::virtual_time};
        code_area a{{0xF000, 0x1000}, 0x400, 0, 0};
        int depth = 0, deepest = 0, calls = 0;
        mm.set_vector(0x08, mm.code.add(a, [&](regs&) {
            ++depth;
            ++calls;
            deepest = std::max(deepest, depth);
            if (calls == 1) {
                if (r.send_eoi) mm.out(0x20, 0x20);
                if (r.enable) mm.enable();
                mm.consume(ns_per_s / 10);  // long enough for two more ticks
                mm.disable();
                if (!r.send_eoi) mm.out(0x20, 0x20);
            } else {
                mm.out(0x20, 0x20);
            }
            --depth;
        }));
        mm.consume(ns_per_s / 18);
        EXPECT_EQ(deepest, r.expected_depth) << "eoi " << r.send_eoi << " enable " << r.enable;
    }
}

TEST_F(machine_fixture, masked_irq_waits_until_unmasked) {
    int ticks = 0;
    m.set_vector(0x08, m.code.add(area, [&](regs&) {
        ++ticks;
        m.out(0x20, 0x20);
    }));
    m.out(0x21, 0x01);
    m.consume(ns_per_s);
    EXPECT_EQ(ticks, 0);
    m.out(0x21, 0x00);
    EXPECT_EQ(ticks, 1);
}

TEST_F(machine_fixture, flags_bits_12_to_15_tell_the_processor) {
    struct row {
        cpu_model cpu;
        uint16_t after_clear, after_set;
    };
    for (row r : {row{cpu_model::i8086, 0xF000, 0xF000}, row{cpu_model::i286, 0x0000, 0x0000},
                  row{cpu_model::i386, 0x0000, 0x7000}}) {
        machine mm{r.cpu, time_mode::virtual_time};
        EXPECT_EQ(mm.load_flags(0x0000) & 0xF000, r.after_clear);
        EXPECT_EQ(mm.load_flags(0xF000) & 0xF000, r.after_set);
    }
}

TEST_F(machine_fixture, software_interrupt_runs_with_interrupts_off_and_restores_them) {
    bool inside = true;
    m.set_vector(0x60, m.code.add(area, [&](regs& r) {
        inside = m.interrupts_enabled();
        r.ax = 0x1234;
        r.set_carry(true);
    }));
    regs r;
    m.interrupt(0x60, r);
    EXPECT_FALSE(inside);
    EXPECT_TRUE(m.interrupts_enabled());
    EXPECT_EQ(r.ax, 0x1234);
    EXPECT_EQ(r.ah, 0x12);
    EXPECT_TRUE(r.carry());
}

TEST_F(machine_fixture, vector_at_an_iret_byte_returns_at_once_and_chaining_works) {
    m.mem.write8(0x500, iret_opcode);
    m.set_vector(0x61, {0x0050, 0});
    regs r;
    r.ax = 7;
    m.interrupt(0x61, r);
    EXPECT_EQ(r.ax, 7);

    far_ptr previous = m.get_vector(0x61);
    std::vector<int> order;
    m.set_vector(0x61, m.code.add(area, [&](regs& rr) {
        order.push_back(1);
        m.call_far(previous, rr);
        order.push_back(2);
    }));
    m.interrupt(0x61, r);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(machine_fixture, a_handler_that_releases_its_own_program_finishes_its_call) {
    // A program that ends from inside its own interrupt handler: the handler's
    // state (its captures) must live until it returns, and its stub leads
    // nowhere afterwards.
    code_area program{{0x2000, 0}, 0x40, 0, 7};
    std::vector<int> seen;
    std::vector<int> big(64, 5);  // a capture held on the heap
    far_ptr at = m.code.add(program, [&, big](regs&) {
        m.code.release(7);
        seen.push_back(big[63]);
        seen.push_back(m.calls_into(7));
    });
    m.set_vector(0x62, at);
    regs r;
    m.interrupt(0x62, r);
    EXPECT_EQ(seen, (std::vector<int>{5, 1}));
    EXPECT_EQ(m.calls_into(7), 0);
    EXPECT_EQ(m.code.find(at), nullptr);
    EXPECT_EQ(m.code.owner_at(at), 0u);
}

TEST_F(machine_fixture, a_jump_to_no_code_stops_the_machine) {
    m.set_vector(0x62, {0x1234, 0x0010});
    regs r;
    try {
        m.interrupt(0x62, r);
        FAIL();
    } catch (const machine_stopped& s) {
        EXPECT_NE(s.diagnostic.find("1234:0010"), std::string::npos);
    }
}

TEST_F(machine_fixture, waiting_with_interrupts_off_and_nothing_scheduled_stops_with_a_diagnostic) {
    m.disable();
    try {
        for (int i = 0; i < 10; ++i) m.relax();
        FAIL();
    } catch (const machine_stopped& s) {
        EXPECT_NE(s.diagnostic.find("interrupts disabled"), std::string::npos);
    }
}

TEST_F(machine_fixture, waiting_with_interrupts_off_for_a_device_event_is_fine) {
    bool fired = false;
    m.events.schedule(m.now() + 5 * ns_per_ms, [&] { fired = true; });
    m.disable();
    while (!fired) m.relax();
    EXPECT_GE(m.now(), 5 * ns_per_ms);
}

TEST_F(machine_fixture, relax_in_virtual_time_jumps_to_the_next_event) {
    int ticks = 0;
    m.set_vector(0x08, m.code.add(area, [&](regs&) {
        ++ticks;
        m.out(0x20, 0x20);
    }));
    while (ticks < 182) m.relax();
    EXPECT_NEAR(double(m.now()) / ns_per_s, 10.0, 0.06);
}

TEST_F(machine_fixture, cpu_delay_costs_depend_on_the_processor) {
    machine slow{cpu_model::i8086, time_mode::virtual_time};
    machine fast{cpu_model::i386, time_mode::virtual_time};
    slow.disable();
    fast.disable();
    slow.cpu_delay(10000);
    fast.cpu_delay(10000);
    EXPECT_GT(slow.now(), 10 * fast.now());
}

TEST_F(machine_fixture, speaker_tone_follows_channel_2_and_port_61h) {
    std::vector<uint32_t> tones;
    m.timer.on_speaker = [&](uint32_t hz) { tones.push_back(hz); };
    m.out(0x43, 0xB6);
    m.out(0x42, uint8_t(1193));
    m.out(0x42, uint8_t(1193 >> 8));
    m.out(0x61, m.in(0x61) | 3);
    m.out(0x61, m.in(0x61) & ~3);
    EXPECT_EQ(tones, (std::vector<uint32_t>{1000, 0}));
}

TEST_F(machine_fixture, memory_words_are_little_endian_and_far_addresses_wrap_above_1mib) {
    m.mem.write16(far_ptr{0x1000, 0x0010}, 0xBEEF);
    EXPECT_EQ(m.mem.read8(0x10010), 0xEF);
    EXPECT_EQ(m.mem.read8(0x10011), 0xBE);
    far_ptr high{0xFFFF, 0x0010};  // 1 MiB exactly: the first byte above it
    m.mem.write8(high, 0x5A);
    EXPECT_EQ(m.mem.read8(0x100000u), 0x5A);
    EXPECT_EQ(m.mem.read8(0x0000u), 0x00);
}

// In real time a machine that nothing outside watches sleeps past its events and
// runs them on waking: the program must still take every tick, in order, at its
// own machine time. (About a second of host time: the machine sleeps up to a
// second past its events when nothing watches it.)
TEST(machine_real_time, a_machine_that_sleeps_past_its_ticks_takes_each_at_its_machine_time) {
    machine m{cpu_model::i386, time_mode::real_time};
    code_area area{{0xF000, 0x1000}, 0x400, 0, 0};
    std::vector<nanoseconds> ticks;
    m.set_vector(0x08, m.code.add(area, [&](regs&) {
        ticks.push_back(m.now());
        m.out(0x20, 0x20);
    }));
    while (m.now() < 500 * ns_per_ms) m.relax();
    ASSERT_GE(ticks.size(), 9u);
    for (size_t k = 0; k < ticks.size(); ++k) EXPECT_EQ(ticks[k], pit_clocks_to_ns((k + 1) * 65536)) << k;
}

// A source served only when its descriptor is readable is left alone by a waking
// machine otherwise (an idle listener costs nothing), and is served as soon as
// something comes, also while the machine is too busy to wait; one that says it
// has work of its own is served all the same.
TEST(machine_real_time, a_source_served_when_readable_is_served_only_then) {
    machine m{cpu_model::i386, time_mode::real_time};
    m.out(0x21, 0xFF);  // no handlers here: the ticks go nowhere
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    int served = 0, visits = 0;
    bool own_work = false;
    host_source s;
    s.fd = fds[0];
    s.when_readable = true;
    s.waiting = [&] { return own_work; };
    s.service = [&] {
        ++served;
        char c;
        while (::read(fds[0], &c, 1) == 1) {
        }
    };
    m.add_host_source(std::move(s));
    m.add_host_source({-1, [&] { ++visits; }});
    // A host line keeps the machine at the host clock: each relax() waits a tick
    // at most and serves the host.
    host_source line;
    line.line = true;
    line.service = [] {};
    m.add_host_source(std::move(line));
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    for (int i = 0; i < 5; ++i) m.relax();
    EXPECT_EQ(served, 0) << "nothing to read";
    EXPECT_GE(visits, 5) << "a source served at every relax still is";
    // Something comes: it is served within a relax() or two (the wait that sees it,
    // then the service), also when it came while the machine was busy.
    auto served_soon = [&](int before) {
        for (int i = 0; i < 2 && served == before; ++i) m.relax();
        return served == before + 1;
    };
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    EXPECT_TRUE(served_soon(0));
    m.consume(200 * ns_per_ms);
    ASSERT_EQ(::write(fds[1], "y", 1), 1);
    EXPECT_TRUE(served_soon(1));
    for (int i = 0; i < 3; ++i) m.relax();
    EXPECT_EQ(served, 2) << "read empty again";
    own_work = true;
    m.relax();
    EXPECT_EQ(served, 3);
    ::close(fds[0]);
    ::close(fds[1]);
}

// A bare machine in real time (a far end on the host, no timer) waits for the host
// for as long as it takes when nothing is scheduled; in virtual time, or with
// nothing outside to wait for, that is a machine that can never go on.
// A real-time machine asks for a short time slice so that it wakes on time on a
// busy host, and leaves the nice value it was started with (`nice gwpc`) alone. A
// thread of its own, so that the test's own thread is not changed.
TEST(machine_real_time, asks_the_host_for_prompt_wake_ups_and_keeps_its_nice_value) {
    thread_scheduling before, after;
    long slack = 0;
    std::thread([&] {
        ::setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), 5);
        read_thread_scheduling(before);
        machine m{cpu_model::i386, time_mode::real_time};
        read_thread_scheduling(after);
        slack = ::prctl(PR_GET_TIMERSLACK);
    }).join();
    EXPECT_EQ(after.nice, 5);
    EXPECT_EQ(after.policy, before.policy);
    EXPECT_EQ(slack, 1000);
    // Kernels before 6.12 keep their own slice for fair-scheduled threads.
    if (after.slice_ns == before.slice_ns && before.slice_ns != 100000)
        GTEST_SKIP() << "this kernel keeps its own time slices";
    EXPECT_EQ(after.slice_ns, 100000u);
}

TEST(machine_real_time, with_nothing_scheduled_a_bare_machine_waits_for_the_host) {
    machine m{cpu_model::i386, time_mode::real_time};
    m.timer.halt();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    bool got = false;
    host_source s;
    s.fd = fds[0];
    s.when_readable = true;
    s.service = [&] {
        char c;
        got = ::read(fds[0], &c, 1) == 1;
        // What it brings is for the PC, as a far end's byte would be.
        if (got) m.events.schedule(m.now(), [] {});
    };
    m.add_host_source(std::move(s));
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        (void)::write(fds[1], "x", 1);
    });
    auto t0 = std::chrono::steady_clock::now();
    while (!got) m.relax();
    writer.join();
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(40));
    ::close(fds[0]);
    ::close(fds[1]);

    machine v{cpu_model::i386, time_mode::virtual_time};
    v.timer.halt();
    try {
        v.relax();
        FAIL() << "a virtual machine with nothing scheduled went on";
    } catch (const machine_stopped& e) {
        EXPECT_EQ(e.status, 98);
    }
}

}  // namespace
}  // namespace pc
