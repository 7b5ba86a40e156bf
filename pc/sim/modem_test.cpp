// The simulated Hayes modem: command echo and result codes in words or digits,
// the phone book's outcomes and their timing by X level and S7, the data link to
// the UPS behind it, and "+++" with its guard times.
#include "pc/sim/modem.h"

#include <gtest/gtest.h>

#include "pc/sim/far_end_test_side.h"
#include "tests/support/time_units.h"

namespace pc {
namespace {

using namespace time_units;

struct modem_bench : testing::far_end_bench {
    modem_bench() : mo(m, "COM2 modem", 1798070400) { plug(mo); }
    // What the system sends before it dials: no echo, digits, 30 s for the carrier.
    void set_up(const std::string& extra = "") { exchange("ATE0Q0V0S7=30X4" + extra + "\r", 500 * ms); }
    // Dials and waits for the first character; the seconds it took (-1: none).
    double dial(const std::string& line, nanoseconds limit = 60 * s) {
        pc.got.clear();
        pc.times.clear();
        nanoseconds start = now();
        send(line);
        while (pc.got.empty() && now() - start < limit) run(10 * ms);
        if (pc.got.empty()) return -1;
        run(50 * ms);  // the rest of the result code
        return double(pc.times.front() - start) / double(s);
    }
    sim::modem mo;
};

TEST(modem_results, words_with_v1_digits_with_v0_and_echo_with_e1) {
    modem_bench b;
    EXPECT_EQ(b.exchange("AT\r"), "AT\r\r\nOK\r\n");
    EXPECT_EQ(b.exchange("ATE0Q0V0S7=30X4\r"), "ATE0Q0V0S7=30X4\r0\r") << "the new settings answer already";
    EXPECT_EQ(b.exchange("AT\r"), "0\r");
    EXPECT_EQ(b.exchange("ATS7?\r"), "030\r\n0\r");
    EXPECT_EQ(b.exchange("ATX9\r"), "4\r");
    EXPECT_EQ(b.exchange("at e1 v1\r"), "\r\nOK\r\n");
    EXPECT_EQ(b.exchange("ATQ1\r"), "ATQ1\r");
    EXPECT_EQ(b.exchange("AT\r"), "AT\r");
    EXPECT_EQ(b.exchange("ATZ\r"), "ATZ\r\r\nOK\r\n");
    EXPECT_EQ(b.exchange("garbage AT\r"), "garbage AT\r\r\nOK\r\n") << "what comes before AT is not a command";
}

TEST(modem_dial, the_phone_book_decides_the_result_code_and_when_it_comes) {
    struct row {
        int x;
        const char* outcome;  // null: a number not in the book
        char code;            // 0: nothing at all
        double from, to;      // seconds after the dial line was sent
    };
    const row rows[] = {
        {4, "ups:type0", '5', 10, 13}, {4, "ups:type1", '5', 10, 13},  {4, "busy", '7', 5, 8},
        {4, "no-dialtone", '6', 1.9, 2.5}, {4, "no-carrier", '3', 29.9, 30.5}, {4, nullptr, '3', 29.9, 30.5},
        {4, "silent", 0, 0, 0},        {0, "ups:type0", '1', 10, 13},  {0, "busy", '3', 29.9, 30.5},
        {0, "no-dialtone", '3', 29.9, 30.5}, {3, "no-dialtone", '3', 29.9, 30.5}, {3, "busy", '7', 5, 8},
    };
    for (const row& r : rows) {
        modem_bench b;
        if (r.outcome) {
            sim::dial_outcome o;
            ASSERT_TRUE(sim::parse_dial_outcome(r.outcome, o));
            b.mo.set_number("555-1234", o);
        }
        b.set_up("X" + std::to_string(r.x));
        double took = b.dial("ATDT5551234\r");
        std::string what = std::string(r.outcome ? r.outcome : "unlisted") + " X" + std::to_string(r.x);
        if (!r.code) {
            EXPECT_LT(took, 0) << what << " said " << b.pc.got;
            continue;
        }
        ASSERT_FALSE(b.pc.got.empty()) << what;
        EXPECT_EQ(b.pc.got[0], r.code) << what;
        EXPECT_GE(took, r.from) << what;
        EXPECT_LE(took, r.to) << what;
    }
}

TEST(modem_dial, s7_bounds_the_wait_for_the_carrier_and_pulse_dialling_takes_longer) {
    modem_bench short_wait;
    short_wait.mo.set_number("5551234", sim::dial_outcome::ups_type0);
    short_wait.set_up("S7=5");
    EXPECT_NEAR(short_wait.dial("ATDT5551234\r"), 5.1, 0.2);
    EXPECT_EQ(short_wait.pc.got, "3\r");

    modem_bench tone, pulse;
    for (modem_bench* b : {&tone, &pulse}) {
        b->mo.set_number("5551234", sim::dial_outcome::ups_type0);
        b->set_up();
    }
    double by_tone = tone.dial("ATDT5551234\r"), by_pulse = pulse.dial("ATDP5551234\r");
    EXPECT_EQ(pulse.pc.got, "5\r");
    EXPECT_GT(by_pulse, by_tone + 5);
}

TEST(modem_dial, a_character_during_the_call_gives_it_up) {
    modem_bench b;
    b.set_up();
    b.send("ATDT5551234\r");
    b.run(3 * s);
    EXPECT_EQ(b.exchange("x", 100 * ms), "3\r");
    EXPECT_EQ(b.mo.current_mode(), sim::modem::mode::command);
    EXPECT_EQ(b.exchange("AT\r"), "0\r");
}

TEST(modem_link, once_connected_bytes_pass_to_the_ups_behind_it) {
    modem_bench b;
    b.mo.set_number("5551234", sim::dial_outcome::ups_type0);
    b.set_up();
    EXPECT_FALSE(b.pc.lines.dcd);
    b.dial("ATDT5551234\r");
    EXPECT_EQ(b.pc.got, "5\r");
    EXPECT_TRUE(b.pc.lines.dcd);
    EXPECT_EQ(b.exchange("PW5173\r"), "PW5173\r\n=>");
    b.mo.ups_at("5551234")->state().set_load(12);
    std::string load = b.exchange("D 16\r");
    EXPECT_NE(load.find("% 012"), std::string::npos) << load;
}

TEST(modem_escape, plus_plus_plus_needs_its_guard_times) {
    struct row {
        double before, between, after;  // seconds; after < 0: nothing follows
        bool escapes;
    };
    for (row r : {row{1.1, 0.1, -1, true}, row{0.5, 0.1, -1, false}, row{1.1, 1.2, -1, false},
                  row{1.1, 0.1, 0.5, false}, row{1.1, 0.9, 1.1, true}}) {
        modem_bench b;
        b.mo.set_number("5551234", sim::dial_outcome::ups_type0);
        b.set_up();
        b.dial("ATDT5551234\r");
        b.exchange("F\r", nanoseconds(0));
        b.run(nanoseconds(r.before * double(s)) + 2 * devices::sim_format.char_time());
        for (int i = 0; i < 3; ++i) {
            if (i) b.run(nanoseconds(r.between * double(s)));
            b.send("+");
        }
        if (r.after >= 0) {
            b.run(nanoseconds(r.after * double(s)));
            b.send("\r");
        }
        b.run(3 * s);
        std::string what = "before " + std::to_string(r.before) + " between " + std::to_string(r.between) +
                           " after " + std::to_string(r.after);
        EXPECT_EQ(b.mo.current_mode() == sim::modem::mode::online_command, r.escapes) << what;
        EXPECT_EQ(b.pc.got.size() >= 2 && b.pc.got.substr(b.pc.got.size() - 2) == "0\r", r.escapes)
            << what << ": " << b.pc.got;
    }
}

TEST(modem_escape, back_in_command_mode_ath_hangs_up_and_ato_goes_back_on_line) {
    modem_bench b;
    b.mo.set_number("5551234", sim::dial_outcome::ups_type0);
    b.set_up();
    b.dial("ATDT5551234\r");
    // As the system hangs up: a second of guard, "+++" paced 0.1 s, a second, "ATH".
    auto escape = [&] {
        b.run(1100 * ms);
        for (int i = 0; i < 3; ++i) {
            b.send("+");
            b.run(100 * ms);
        }
        b.run(1100 * ms);
    };
    escape();
    EXPECT_EQ(b.exchange("ATO\r"), "5\r");
    b.exchange("\r");  // the UPS had "+++" on its line too
    EXPECT_EQ(b.exchange("PW\r"), "PW\r\n>") << "on line with the UPS again";
    escape();
    EXPECT_EQ(b.exchange("ATH\r"), "0\r");
    EXPECT_FALSE(b.pc.lines.dcd);
    EXPECT_EQ(b.mo.current_mode(), sim::modem::mode::command);
    EXPECT_EQ(b.exchange("F\r"), "") << "nothing passes after the hang-up";
}

}  // namespace
}  // namespace pc
