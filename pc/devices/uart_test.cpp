// The 8250/16450 register by register: the divisor latch, the interrupt
// identification's priorities, the OUT2 gate to the 8259 (two cards sharing a
// line), overrun of the one receive register, the transmitter's timing, loopback.
#include "pc/devices/uart.h"

#include <gtest/gtest.h>

#include "pc/devices/com_ports.h"
#include "pc/devices/loop_plug.h"
#include "tests/support/time_units.h"

namespace pc::devices {
namespace {

using namespace time_units;

// The far end as a test sees it: what was sent, when, and the control lines.
struct wire : line_backend {
    explicit wire(machine& mm) : m(mm) {}
    void transmit(uint8_t byte, const line_format& f) override {
        sent += char(byte);
        at.push_back(m.now());
        format = f;
    }
    void set_control(bool d, bool r) override { dtr = d, rts = r; }
    void set_break(bool on) override { breaking = on; }
    std::string describe() const override { return "test wire"; }
    // Hands the byte straight to the UART with no frame time passing, so two calls with no read of
    // the data register between them cause an overrun.
    void arrive(uint8_t byte, const line_format& f = sim_format) { port_->receive(byte, f); }
    void lines(modem_inputs in) { port_->set_modem_inputs(in); }

    machine& m;
    std::string sent;
    std::vector<nanoseconds> at;
    line_format format;
    bool dtr = false, rts = false, breaking = false;
};

// One UART at 3F8h on a machine in virtual time: the clock moves with the machine and not with the
// host, so the tests can compare frame times. The machine is declared first because the UART and
// the wire are both built with a reference to it.
struct uart_bench : ::testing::Test {
    machine m{cpu_model::i386, time_mode::virtual_time};
    uart u{m, "COM1", 0x3F8};
    wire w{m};
    void SetUp() override {
        m.out(0x21, 0xFF);  // no BIOS: nothing may take the timer's IRQ
        u.connect(&w);
    }
    uint8_t in(uint16_t reg) { return m.in(uint16_t(0x3F8 + reg)); }
    void out(uint16_t reg, uint8_t v) { m.out(uint16_t(0x3F8 + reg), v); }
    // Offsets 0 and 1 reach the divisor only while DLAB is set, so the latch is opened first;
    // 0180h goes out as 80h, then 01h. The last write sets the frame and, as long as bit 7 of
    // `frame` is clear, closes the latch again.
    void set_format(uint16_t divisor, uint8_t frame) {
        out(uart_reg::lcr, 0x80);
        out(uart_reg::data, uint8_t(divisor));
        out(uart_reg::ier, uint8_t(divisor >> 8));
        out(uart_reg::lcr, frame);
    }
};

TEST_F(uart_bench, registers_divisor_latch_and_scratch) {
    // Written before the divisor so that a high byte landing in the IER by mistake would show up
    // in the check below.
    out(uart_reg::ier, 0x05);
    set_format(0x0180, 0x1A);  // 300 baud, 7 data bits, even parity
    EXPECT_EQ(u.format(), (line_format{0x0180, 0x1A}));
    EXPECT_EQ(in(uart_reg::ier), 0x05) << "IER is back once DLAB is clear";
    // 9Ah is the frame 1Ah with DLAB (80h) added: the divisor can be read back without changing
    // the format.
    out(uart_reg::lcr, 0x9A);
    EXPECT_EQ(in(uart_reg::data), 0x80);
    EXPECT_EQ(in(uart_reg::ier), 0x01);
    out(uart_reg::lcr, 0x1A);
    out(uart_reg::scratch, 0x5A);
    out(uart_reg::mcr, 0xFF);
    EXPECT_EQ(in(uart_reg::scratch), 0x5A);
    EXPECT_EQ(in(uart_reg::mcr), 0x1F) << "only five modem control bits exist";
    // The IER still holds 05h, received data and line status, and neither is pending; the empty
    // transmitter does not count because its enable bit is clear.
    EXPECT_EQ(in(uart_reg::iir), 0x01);
    EXPECT_EQ(in(uart_reg::lsr), 0x60) << "transmitter empty after reset";
}

TEST_F(uart_bench, iir_reports_sources_by_priority_and_each_read_clears_its_own) {
    set_format(96, 0x03);
    out(uart_reg::ier, 0x0F);
    w.lines({true, false, false, false});  // a modem status change: CTS came on
    in(uart_reg::iir);                     // the THRE interrupt of enabling IER is answered here
    w.arrive('a');
    w.arrive('b');  // overrun: a line status interrupt
    // All four sources are enabled. The overrun wins although the modem change came first, since
    // the order is fixed by priority and not by arrival.
    EXPECT_EQ(in(uart_reg::iir), 0x06);
    EXPECT_EQ(in(uart_reg::lsr) & lsr_bit::overrun, lsr_bit::overrun);
    // The LSR read cleared the overrun, so the next source down, the byte still waiting, comes to
    // the front.
    EXPECT_EQ(in(uart_reg::iir), 0x04);
    EXPECT_EQ(in(uart_reg::data), 'b') << "the later character overwrote the first";
    out(uart_reg::data, 'x');
    // A frame of 10 bits at 1200 baud takes 8.33 ms, so 9 ms is enough for 'x' to leave the shift
    // register too.
    m.consume(9 * ms);
    EXPECT_EQ(in(uart_reg::iir), 0x02);
    EXPECT_EQ(in(uart_reg::iir), 0x00) << "reading the IIR answered THRE";
    // 11h is CTS (10h) plus its delta (01h). The read clears the delta and with it the interrupt,
    // while the line itself stays on and reads 10h below.
    EXPECT_EQ(in(uart_reg::msr), 0x11) << "CTS and its delta";
    EXPECT_EQ(in(uart_reg::iir), 0x01);
    EXPECT_EQ(in(uart_reg::msr), 0x10);
}

TEST_F(uart_bench, overrun_keeps_the_last_character_and_the_lsr_read_clears_the_flag) {
    set_format(96, 0x03);
    w.arrive('1');
    EXPECT_EQ(in(uart_reg::lsr), 0x61);
    w.arrive('2');
    w.arrive('3');
    // 63h is the empty transmitter (60h), data ready (01h) and overrun (02h). Two characters were
    // lost but there is one flag; reading it clears the overrun and leaves data ready, which waits
    // for the data register to be read.
    EXPECT_EQ(in(uart_reg::lsr), 0x63);
    EXPECT_EQ(in(uart_reg::lsr), 0x61);
    EXPECT_EQ(in(uart_reg::data), '3');
    EXPECT_EQ(in(uart_reg::lsr), 0x60);
}

TEST_F(uart_bench, transmitter_takes_a_frame_time_per_character) {
    struct row {
        uint8_t frame;
        int bits;
    };
    // Bits per frame are start, data, parity and stop: 03h is 1+8+0+1 = 10, 1Ah is 1+7+1+1 = 10,
    // 1Fh is 1+8+1+2 = 12 and 00h is 1+5+0+1 = 7.
    for (row r : {row{0x03, 10}, row{0x1A, 10}, row{0x1F, 12}, row{0x00, 7}}) {
        set_format(96, r.frame);  // 1200 baud
        w.sent.clear();
        w.at.clear();
        nanoseconds frame_time = nanoseconds(r.bits) * ns_per_s / 1200;
        nanoseconds start = m.now();
        out(uart_reg::data, 'A');
        EXPECT_EQ(in(uart_reg::lsr) & 0x60, 0x20) << "A went on into the shift register";
        out(uart_reg::data, 'B');
        // 'B' has to wait in the holding register while 'A' is shifted out, so both empty bits are
        // clear.
        EXPECT_EQ(in(uart_reg::lsr) & 0x60, 0x00);
        while (!(in(uart_reg::lsr) & lsr_bit::thr_empty)) m.consume(100 * ns_per_us);
        // The loop looks every 100 us and can notice the change up to a step late, which the
        // tolerance of 150 us allows for.
        EXPECT_NEAR(double(m.now() - start), double(frame_time), 150e3) << int(r.frame);
        while (!(in(uart_reg::lsr) & lsr_bit::tx_empty)) m.consume(100 * ns_per_us);
        EXPECT_NEAR(double(m.now() - start), double(2 * frame_time), 150e3) << int(r.frame);
        ASSERT_EQ(w.at.size(), 2u);
        // The wire notes the time inside transmit(), so this distance does not depend on the
        // polling and must match exactly.
        EXPECT_EQ(w.at[1] - w.at[0], frame_time);
        EXPECT_EQ(w.format, (line_format{96, r.frame}));
    }
}

TEST_F(uart_bench, loopback_returns_what_it_sends_and_mirrors_the_control_lines) {
    set_format(96, 0x03);
    out(uart_reg::mcr, 0x03);
    EXPECT_TRUE(w.dtr && w.rts);
    out(uart_reg::mcr, 0x10 | 0x01 | 0x04);  // loopback with DTR and OUT1
    EXPECT_FALSE(w.dtr || w.rts) << "the outputs leave the cable in loopback";
    // RTS and OUT2 are clear in the value written, so CTS and DCD stay off. This read also clears
    // the deltas that entering loopback left behind.
    EXPECT_EQ(in(uart_reg::msr) & 0xF0, 0x20 | 0x40) << "DTR to DSR, OUT1 to RI";
    out(uart_reg::data, 'L');
    m.consume(10 * ms);
    EXPECT_EQ(in(uart_reg::lsr) & lsr_bit::data_ready, lsr_bit::data_ready);
    EXPECT_EQ(in(uart_reg::data), 'L');
    EXPECT_EQ(w.sent, "") << "nothing on the line";
    w.arrive('x');
    EXPECT_EQ(in(uart_reg::lsr) & lsr_bit::data_ready, 0) << "the line is not heard in loopback";
    out(uart_reg::mcr, 0x03);
    // 06h is the DSR change (02h) plus the trailing edge of RI (04h), both caused by going back to
    // the wire's own inputs, which are off.
    EXPECT_EQ(in(uart_reg::msr) & 0x0F, 0x06) << "DSR changed, RI went off";
}

TEST_F(uart_bench, a_break_holds_the_line_and_loses_what_is_sent_meanwhile) {
    // 43h is set_break (40h) on top of the 8N1 frame 03h, so the break starts with the same write
    // that closes the divisor latch.
    set_format(96, 0x43);
    EXPECT_TRUE(w.breaking);
    out(uart_reg::data, 'z');
    // The break must outlast the frame of 'z', 8.33 ms at 1200 baud; 20 ms leaves plenty.
    m.consume(20 * ms);
    out(uart_reg::lcr, 0x03);
    EXPECT_FALSE(w.breaking);
    EXPECT_EQ(w.sent, "");
}

TEST(uart_interrupt, reaches_the_8259_only_through_out2_and_two_cards_share_a_line) {
    machine m{cpu_model::i386, time_mode::virtual_time};
    m.out(0x21, 0xFF);
    com_ports ports(m, {"loop", "none", "loop", "none"},
                    [](int, const std::string&, std::string&) { return std::make_unique<loop_plug>(); });
    // Bit 4 of the request register shows IRQ 4 even though the mask written to port 21h keeps
    // every interrupt from being delivered.
    auto irq4 = [&] { return bool(m.pic.irr() & 0x10); };
    for (uint16_t base : {0x3F8, 0x3E8}) {
        m.out(base + 3, 0x80);
        m.out(base + 0, 96);
        m.out(base + 1, 0);
        m.out(base + 3, 0x03);
        m.out(base + 1, 0x01);  // received data only
        // The loop plug sends the byte back, so each card ends up with a received character
        // pending.
        m.out(base + 0, 'i');
    }
    m.consume(10 * ms);
    EXPECT_EQ(m.in(0x3FA), 0x04) << "the UART wants an interrupt";
    EXPECT_FALSE(irq4()) << "OUT2 clear: the line stays low";
    // Setting OUT2 is enough to raise the line: the UART works out its output again after the MCR
    // write, and the received byte is still unread.
    m.out(0x3FC, 0x08);
    m.out(0x3EC, 0x08);
    EXPECT_TRUE(irq4());
    // Reading the data register takes away COM1's reason to interrupt, but the shared line falls
    // only when the last card lets go.
    m.in(0x3F8);
    EXPECT_TRUE(irq4()) << "COM3 still drives IRQ 4";
    m.in(0x3E8);
    EXPECT_FALSE(irq4());
    EXPECT_EQ(ports.port(1), nullptr);
}

TEST(line_format, a_receiver_set_like_the_sender_gets_every_byte_and_others_get_garbage) {
    line_format n81{96, 0x03}, e71{96, 0x1A}, at_2400{48, 0x03}, n71{96, 0x02};
    for (int b = 0; b < 256; ++b) {
        decoded_char same = decode(uint8_t(b), n81, n81);
        EXPECT_EQ(same.byte, b);
        EXPECT_FALSE(same.framing_error || same.parity_error);
        // With seven data bits the top bit is never sent: C1h arrives as 41h.
        EXPECT_EQ(decode(uint8_t(b), e71, e71).byte, b & 0x7F);
        EXPECT_FALSE(decode(uint8_t(b), e71, e71).parity_error);
    }
    // The same wrong setting garbles the same byte the same way.
    decoded_char fast = decode('F', at_2400, n81);
    EXPECT_NE(fast.byte, 'F');
    EXPECT_EQ(fast.byte, decode('F', at_2400, n81).byte);
    // 'F' is 46h, sent low bit first. At double speed the receiver takes two samples per bit, so
    // its tenth sample, the stop bit, falls in data bit 3, which is 0.
    EXPECT_TRUE(decode('F', n81, at_2400).framing_error) << "bits twice as long: the stop bit reads as space";
    // Seven data bits hear the eighth as their stop bit.
    EXPECT_EQ(decode(0x41, n81, n71).byte, 0x41);
    // Bit 7 of 41h is 0 and fails as a stop bit; that of C1h is 1 and passes for one.
    EXPECT_TRUE(decode(0x41, n81, n71).framing_error);
    EXPECT_FALSE(decode(0xC1, n81, n71).framing_error);
    // 'C' has three ones: even parity wants a mark where its eighth bit, a space, arrives.
    EXPECT_TRUE(decode('C', n81, e71).parity_error);
    // 'A' has two ones, so even parity wants a space, and its eighth bit is one.
    EXPECT_FALSE(decode('A', n81, e71).parity_error);
}

}  // namespace
}  // namespace pc::devices
