// The simulated UPS answers as the system's serial code expects: the access
// prompt and the echo of type 0, the "OK" and optional echo of type 1, the
// status frame and its sum, the load answers, the resident monitor's combined
// poll, access codes, the clock, OFF, the runtime model and the faults.
#include "pc/sim/ups.h"

#include <gtest/gtest.h>

#include "pc/sim/far_end_test_side.h"
#include "tests/support/time_units.h"

namespace pc {
namespace {

using testing::all_hex;
using testing::frame_sum_ok;

constexpr std::time_t christmas_eve = 1798070400;  // 2026-12-24 00:00:00
using namespace time_units;
constexpr nanoseconds tick = 65536ull * ns_per_s / 1193182;

struct ups_bench : testing::far_end_bench {
    explicit ups_bench(int type = 0) : u(m, "COM1 UPS", christmas_eve, type) { plug(u); }
    sim::ups u;
};

std::string::size_type frame_offset(int type) { return type == 0 ? 4 : 2; }

TEST(ups_probe, the_two_type_checks_tell_the_types_apart) {
    // The access-code line finds type 0 by its prompt; "E1" finds type 1 by its OK.
    struct row {
        int type;
        bool prompt_after_access, ok_after_e1;
    };
    for (row r : {row{0, true, false}, row{1, false, true}}) {
        ups_bench b(r.type);
        b.exchange(std::string("\x08\x03\r", 3));
        std::string first = b.exchange("PW5173\rPR 79 1\rPW\r");
        std::string second = b.exchange("E1\r");
        EXPECT_EQ(first.find("=>") != std::string::npos, r.prompt_after_access) << "type " << r.type << ": " << first;
        EXPECT_EQ(second.find("OK") != std::string::npos, r.ok_after_e1) << "type " << r.type << ": " << second;
    }
}

TEST(ups_type0, echoes_everything_and_prompts_by_access) {
    ups_bench b;
    EXPECT_EQ(b.exchange("PW5173\r"), "PW5173\r\n=>");
    EXPECT_EQ(b.exchange("PW\r"), "PW\r\n>");
    EXPECT_EQ(b.exchange("PW1234\r"), "PW1234\r\n INVALID ACCESS CODE\r\n>");
    EXPECT_EQ(b.exchange("D 7x\x08\x08" "79\r"), "D 7x\b \b\b \b79\r\n 79 REMOTE MONITOR    0000\r\n>");
}

TEST(ups_type1, echoes_only_while_echo_is_on) {
    ups_bench b(1);
    EXPECT_EQ(b.exchange("E1\r"), "OK\r\n");
    EXPECT_EQ(b.exchange("D7?\r"), "D7?\r\n45 %\r\n");
    EXPECT_EQ(b.exchange("E0\r"), "E0\r\nOK\r\n");
    EXPECT_EQ(b.exchange("D7?\r"), "45 %\r\n");
}

TEST(ups_status_frame, starts_four_in_for_type_0_and_two_in_for_type_1_and_sums_to_a_multiple_of_256) {
    for (int type : {0, 1}) {
        ups_bench b(type);
        b.u.state().set_alarm_bits(0x00AB);
        std::string answer = b.exchange("F\r");
        size_t at = frame_offset(type);
        ASSERT_GE(answer.size(), at + 80) << answer;
        std::string f = answer.substr(at, 80);
        EXPECT_TRUE(all_hex(f)) << f;
        EXPECT_TRUE(frame_sum_ok(f)) << f;
        EXPECT_EQ(f.substr(0, 8), "12240000") << "the UPS clock: month, day, hour, minute";
        // Type 1 writes its hexadecimal fields in lower case.
        EXPECT_EQ(f.substr(20, 4), type == 0 ? "00AB" : "00ab");
    }
}

TEST(ups_status_frame, carries_the_readings_a_scenario_sets) {
    ups_bench b;
    auto& st = b.u.state();
    st.set_mains(false);
    st.set_runtime(30);
    st.set_alarm_bits(0x8000);
    st.set_temperature(41);
    st.set_volts_in(0);
    st.set_volts_out(229);
    st.set_battery_tenths(265);
    std::string f = b.exchange("F\r").substr(4, 80);
    EXPECT_EQ(f[17], '1') << "inverter on";
    EXPECT_EQ(f.substr(20, 4), "8000");
    EXPECT_EQ(f.substr(24, 4), "0000");
    EXPECT_EQ(f.substr(28, 4), "0229");
    EXPECT_EQ(f.substr(50, 4), "0265");
    EXPECT_EQ(f.substr(58, 4), "0030");
    EXPECT_EQ(f.substr(62, 4), "0041");
    EXPECT_TRUE(frame_sum_ok(f));
    st.set_mains(true);
    EXPECT_EQ(b.exchange("F\r")[4 + 17], '0') << "inverter off on mains";
}

TEST(ups_status_frame, a_temperature_below_zero_carries_its_sign_and_the_sum_counts_it) {
    struct row {
        int celsius;
        const char* field;
    };
    for (int type : {0, 1})
        for (row r : {row{-5, "-005"}, row{-40, "-040"}, row{0, "0000"}, row{-1000, "-999"}}) {
            ups_bench b(type);
            b.u.state().set_temperature(r.celsius);
            std::string f = b.exchange("F\r").substr(frame_offset(type), 80);
            EXPECT_EQ(f.substr(62, 4), r.field) << "type " << type;
            EXPECT_TRUE(frame_sum_ok(f)) << f;
            EXPECT_TRUE(all_hex(f.substr(0, 62) + f.substr(66))) << f;
        }
    ups_bench b;
    b.u.state().set_temperature(-5);
    EXPECT_NE(b.exchange("D 5\r").find("05 TEMPERATURE C     -005"), std::string::npos);
    ups_bench b1(1);
    b1.u.state().set_temperature(-5);
    EXPECT_EQ(b1.exchange("D5?\r"), "-5 C\r\n");
}

// The three characters that start two after the first "%" from `from` on.
std::string load_after_percent(const std::string& text, size_t from = 0) {
    size_t p = text.find('%', from);
    return p == std::string::npos || p + 5 > text.size() ? "" : text.substr(p + 2, 3);
}

TEST(ups_load_answer, type_0_answers_both_load_queries_with_the_load_after_the_percent_sign) {
    ups_bench b;
    b.u.state().set_load(7);
    EXPECT_EQ(load_after_percent(b.exchange("D 16\r")), "007");
    EXPECT_EQ(load_after_percent(b.exchange("D 22\r")), "007");
    b.u.set_d16_percent(false);
    EXPECT_EQ(b.exchange("D 16\r").find('%'), std::string::npos) << "the variant that makes D 22 the choice";
    EXPECT_EQ(load_after_percent(b.exchange("D 22\r")), "007");
}

TEST(ups_load_answer, type_1_answer_starts_with_the_load) {
    ups_bench b(1);
    b.u.state().set_load(100);
    EXPECT_EQ(std::atoi(b.exchange("D7?\r").c_str()), 100);
}

TEST(ups_load_answer, a_paced_load_query_is_answered_within_half_a_second_of_its_cr) {
    ups_bench b;
    for (char c : std::string("D 16\r")) {
        b.send(std::string(1, c));
        b.run(100 * ms);
    }
    nanoseconds cr_sent = b.now() - 100 * ms;
    b.run(s);
    ASSERT_FALSE(b.pc.times.empty());
    EXPECT_LT(b.pc.times.back() - cr_sent, 450 * ms);
}

TEST(ups_poll, the_resident_poll_is_answered_as_it_reads_it) {
    // "F\r" and the load query back to back, read 54 ticks later: more than 114
    // characters, the frame 4 in, the load's "%" among the 100 from position 70.
    for (bool d16 : {true, false}) {
        ups_bench b;
        b.u.set_d16_percent(d16);
        b.u.state().set_load(45);
        std::string answer = b.exchange(d16 ? "F\rD 16\r" : "F\rD 22\r", 54 * tick);
        ASSERT_GT(answer.size(), 114u) << answer;
        EXPECT_TRUE(frame_sum_ok(answer.substr(4, 80)));
        size_t p = answer.find('%', 70);
        ASSERT_NE(p, std::string::npos);
        EXPECT_LT(p, 170u);
        EXPECT_EQ(answer.substr(p + 2, 3), "045");
        EXPECT_EQ(answer.find('%'), p) << "no % before position 70";
    }
}

TEST(ups_access, parameter_writes_and_off_need_their_own_codes) {
    struct row {
        const char* code;
        bool writes, switches_off;
    };
    for (row r : {row{"", false, false}, row{"5173", true, false}, row{"853", false, true}, row{"5174", false, false}}) {
        ups_bench b;
        std::string pw = std::string("PW") + r.code + "\r";
        b.exchange(std::string(pw));
        std::string written = b.exchange("PR 79 1\r");
        EXPECT_EQ(written.find("0001") != std::string::npos, r.writes) << r.code << ": " << written;
        b.exchange("OFF 5\r");
        b.run(6 * s);
        EXPECT_EQ(!b.u.state().output_on(), r.switches_off) << r.code;
    }
}

TEST(ups_access, type_1_takes_the_codes_too_and_p999_ends_the_access) {
    ups_bench b(1);
    EXPECT_EQ(b.exchange("P79=1\r"), "ERR\r\n");
    EXPECT_EQ(b.exchange("PW5173\r"), "OK\r\n");
    EXPECT_EQ(b.exchange("P79=1\r"), "OK\r\n");
    EXPECT_EQ(b.exchange("P79?\r"), "1\r\n");
    EXPECT_EQ(b.exchange("P999=\r"), "OK\r\n");
    EXPECT_EQ(b.exchange("P79=0\r"), "ERR\r\n");
    EXPECT_EQ(b.exchange("PW999\r"), "ERR\r\n");
}

TEST(ups_clock, is_set_by_parameters_10_and_0_and_runs_on_in_machine_time) {
    ups_bench b;
    b.exchange("PW5173\rPR 10 0315\rPR 0 1405\rPW\r");
    b.run(90 * s);
    std::string f = b.exchange("F\r").substr(4, 80);
    EXPECT_EQ(f.substr(0, 8), "03151406");
    int seconds = std::stoi(f.substr(8, 2));
    EXPECT_GE(seconds, 30) << "90 s and part of the exchanges";
    EXPECT_LE(seconds, 33);
    std::string refused = b.exchange("PW5173\rPR 10 0230\rPR 0 2460\rPW\r");
    size_t first = refused.find("INVALID VALUE");
    ASSERT_NE(first, std::string::npos) << refused;
    EXPECT_NE(refused.find("INVALID VALUE", first + 1), std::string::npos) << "both refused: " << refused;
    EXPECT_EQ(b.exchange("F\r").substr(4, 4), "0315");
}

TEST(ups_clock, type_1_sets_it_with_its_own_parameter_syntax) {
    ups_bench b(1);
    b.exchange("PW5173\rP10=0704\rP0=0930\rP999=\r");
    EXPECT_EQ(b.exchange("F\r").substr(2, 8), "07040930");
}

TEST(ups_off, switches_the_output_off_after_its_delay_and_with_a_back_on_with_mains) {
    ups_bench b;
    b.u.state().set_mains(false);
    b.exchange("PW853\rOFF 120\rPW\r");
    b.run(115 * s);
    EXPECT_TRUE(b.u.state().output_on());
    b.run(5 * s);
    EXPECT_FALSE(b.u.state().output_on());
    EXPECT_EQ(b.exchange("F\r").substr(4 + 16, 2), "00") << "output and inverter off";
    b.u.state().set_mains(true);
    b.run(60 * s);
    EXPECT_FALSE(b.u.state().output_on()) << "without A it stays off";

    ups_bench a;
    a.u.state().set_mains(false);
    a.exchange("PW853\rOFF 60 A\rPW\r");
    a.run(60 * s);
    EXPECT_FALSE(a.u.state().output_on());
    a.run(10 * 60 * s);
    EXPECT_FALSE(a.u.state().output_on()) << "still no mains";
    a.u.state().set_mains(true);
    EXPECT_TRUE(a.u.state().output_on()) << "on again as mains returns";

    ups_bench c;  // mains there all along: the load is cut for a while only
    c.exchange("PW853\rOFF 30 A\rPW\r");
    c.run(29 * s);
    EXPECT_FALSE(c.u.state().output_on());
    c.run(10 * s);
    EXPECT_TRUE(c.u.state().output_on());
}

TEST(ups_runtime, falls_a_minute_a_minute_on_battery_and_recovers_on_mains) {
    ups_bench b;
    auto& st = b.u.state();
    st.set_runtime(8);
    st.set_mains(false);
    b.run(59 * s);
    EXPECT_EQ(st.runtime(), 8);
    b.run(1 * s);
    EXPECT_EQ(st.runtime(), 7);
    EXPECT_EQ(st.alarm_word() & sim::low_runtime_alarm, 0);
    b.run(2 * 60 * s);
    EXPECT_EQ(st.runtime(), 5);
    EXPECT_EQ(st.alarm_word() & sim::low_runtime_alarm, sim::low_runtime_alarm) << "the UPS's own Low Runtime";
    st.set_mains(true);
    b.run(30 * 60 * s);
    EXPECT_EQ(st.runtime(), 15);
    b.run(90 * 60 * s);
    EXPECT_EQ(st.runtime(), 45) << "back to what the battery holds";
    EXPECT_EQ(st.alarm_word(), 0);
}

TEST(ups_runtime, an_empty_battery_cuts_the_output_until_mains_returns) {
    ups_bench b;
    b.u.state().set_runtime(2);
    b.u.state().set_mains(false);
    b.run(2 * 60 * s + 1 * s);
    EXPECT_FALSE(b.u.state().output_on());
    b.u.state().set_mains(true);
    b.run(11 * s);
    EXPECT_TRUE(b.u.state().output_on());
}

TEST(ups_faults, a_pulled_cable_answers_nothing_and_drops_its_lines) {
    ups_bench b;
    EXPECT_TRUE(b.pc.lines.dsr);
    b.u.set_cable(false);
    EXPECT_EQ(b.exchange("F\r"), "");
    EXPECT_FALSE(b.pc.lines.dsr);
    EXPECT_FALSE(b.pc.lines.cts);
    b.u.set_cable(true);
    EXPECT_EQ(b.exchange("F\r").size(), 87u) << "echo, frame line, prompt";
}

TEST(ups_faults, line_noise_corrupts_a_share_of_bytes_the_same_way_every_run) {
    std::string clean = ups_bench().exchange("F\r");
    auto noisy = [] {
        ups_bench b;
        b.u.set_noise(10);
        return b.exchange("F\r");
    };
    std::string once = noisy(), again = noisy();
    EXPECT_EQ(once, again);
    ASSERT_EQ(once.size(), clean.size());
    int differ = 0;
    for (size_t i = 0; i < clean.size(); ++i) differ += once[i] != clean[i];
    EXPECT_GT(differ, 2);
    EXPECT_LT(differ, 30);
}

TEST(ups_faults, a_slow_ups_answers_late) {
    ups_bench b;
    b.u.set_turnaround(800 * ms);
    b.exchange("D 16\r", 600 * ms);
    std::string early = b.pc.got;
    EXPECT_EQ(early, "D 16\r\n") << "only the echo within 0.5 s of the CR";
    b.run(s);
    EXPECT_EQ(load_after_percent(b.pc.got), "045");
}

TEST(ups_line, answers_at_the_line_rate_after_its_turnaround) {
    ups_bench b;
    nanoseconds cr_arrives = b.now() + 2 * devices::sim_format.char_time();
    b.send("F\r");
    b.run(s);
    ASSERT_GT(b.pc.times.size(), 10u);
    // "F", CR LF echoed as they come; the answer starts a turnaround after the CR.
    EXPECT_EQ(b.pc.times[3] - cr_arrives, sim::default_turnaround + devices::sim_format.char_time());
    for (size_t i = 4; i < 10; ++i) EXPECT_EQ(b.pc.times[i] - b.pc.times[i - 1], devices::sim_format.char_time());
}

TEST(ups_line, a_port_at_another_rate_gets_nothing_sensible_either_way) {
    ups_bench b;
    devices::line_format at_2400{48, 0x03};
    b.pc.format = at_2400;
    b.send("F\r", at_2400);
    b.run(2 * s);
    EXPECT_EQ(b.pc.got.find('F'), std::string::npos) << b.pc.got;
    EXPECT_LT(b.pc.got.size(), 10u) << "garbled bytes make no command";
}

TEST(ups_help, both_types_explain_their_commands) {
    for (int type : {0, 1}) {
        ups_bench b(type);
        std::string help = b.exchange("HELP\r", 5 * s);
        for (const char* word : {"F ", "PW", "OFF", "ON"}) EXPECT_NE(help.find(word), std::string::npos) << word;
        EXPECT_EQ(help.find("=>"), std::string::npos) << "no access prompt without a code";
        EXPECT_NE(b.exchange("XYZZY\r").find(type == 0 ? "UNKNOWN COMMAND" : "ERR"), std::string::npos);
    }
}

}  // namespace
}  // namespace pc
