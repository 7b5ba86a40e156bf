#include "common/ups_protocol.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A frame of 40 pairs whose last pair makes the sum come out as `sum_mod_256`.
std::string frame_with_sum(const std::string& first_78, int sum_mod_256) {
    int sum = 0;
    for (int i = 0; i < 78; i += 2) sum += 16 * hex_digit(first_78[i]) + hex_digit(first_78[i + 1]);
    int last = ((sum_mod_256 - sum) % 256 + 256) % 256;
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", last);
    return first_78 + pair;
}

// A frame with its fields in place: 24 Dec 15:30:45, on battery, alarms 001Ah,
// 230 V in and out, 27.0 V battery, 45 minutes left, 25 degrees.
std::string make_sample() {
    std::string f(80, '0');
    auto put = [&](int at, const char* text) { f.replace(size_t(at), std::char_traits<char>::length(text), text); };
    put(0, "1224153045");
    put(17, "1");
    put(20, "001A");
    put(24, "0230");
    put(28, "0230");
    put(50, "0270");
    put(58, "0045");
    put(62, "0025");
    return f;
}
const std::string sample = make_sample();

TEST(ups_frame, the_sum_test_accepts_every_multiple_of_256_and_nothing_else) {
    std::string body = sample.substr(0, 78);
    EXPECT_TRUE(status_frame_valid(frame_with_sum(body, 0).c_str()));
    EXPECT_FALSE(status_frame_valid(frame_with_sum(body, 255).c_str()));
    EXPECT_FALSE(status_frame_valid(frame_with_sum(body, 1).c_str()));
    // Sums of exactly 256 and 512.
    std::string ff = "FF01" + std::string(76, '0');
    EXPECT_TRUE(status_frame_valid(ff.c_str()));
    std::string twice = "FF01FF01" + std::string(72, '0');
    EXPECT_TRUE(status_frame_valid(twice.c_str()));
    std::string just_under = "FF00" + std::string(76, '0');
    EXPECT_FALSE(status_frame_valid(just_under.c_str()));
}

TEST(ups_frame, hex_digits_accept_both_cases_and_reject_nothing) {
    struct row {
        char c;
        int v;
    };
    for (row r : {row{'0', 0}, row{'9', 9}, row{'a', 10}, row{'f', 15}, row{'A', 10}, row{'F', 15}, row{'g', 16},
                  row{'G', 16}, row{' ', -23}})
        EXPECT_EQ(hex_digit(r.c), r.v) << r.c;
    std::string lower = "ff01" + std::string(76, '0');
    EXPECT_TRUE(status_frame_valid(lower.c_str()));
}

TEST(ups_frame, fields_are_read_at_their_positions) {
    const char* f = sample.c_str();
    EXPECT_EQ(frame_decimal(f, frame_at::month, 2), 12);
    EXPECT_EQ(frame_decimal(f, frame_at::day, 2), 24);
    EXPECT_EQ(f[frame_at::inverter], '1');
    EXPECT_EQ(frame_hex(f, frame_at::alarm_word, 4), 0x001A);
    EXPECT_EQ(frame_decimal(f, frame_at::volts_in, 4), 230);
    EXPECT_EQ(frame_decimal(f, frame_at::volts_out, 4), 230);
    EXPECT_EQ(frame_decimal(f, frame_at::battery_volts, 4), 270);
    EXPECT_EQ(frame_decimal(f, frame_at::runtime, 4), 45);
    EXPECT_EQ(frame_decimal(f, frame_at::temperature, 4), 25);
}

TEST(ups_texts, access_code_texts_carry_the_configured_codes) {
    ups_access_codes codes;
    ups_access_codes_default(codes);
    char text[64];
    ups_parameter_probe_text(codes, text, sizeof text);
    EXPECT_STREQ(text, "PW5173\rPR 79 1\rPW\r");
    ups_clock_set_text(codes, 3, 7, 9, 5, text, sizeof text);
    EXPECT_STREQ(text, "PW5173\rPR 10 0307\rPR 0 0905\rPW\r");
    ups_off_text(codes, 120, 1, text, sizeof text);
    EXPECT_STREQ(text, "PW853\rOFF 120 A\rPW\r");
    ups_off_text(codes, 60, 0, text, sizeof text);
    EXPECT_STREQ(text, "PW853\rOFF 60\rPW\r");
    ups_access_codes other{"0042", "007"};
    ups_off_text(other, 300, 0, text, sizeof text);
    EXPECT_STREQ(text, "PW007\rOFF 300\rPW\r");
}

TEST(ups_load, answers_of_both_types_and_the_resident_poll) {
    EXPECT_EQ(load_after_percent("D 16\r\nLOAD % 045\r\n=>"), 45);
    EXPECT_EQ(load_after_percent("%  7"), 7);
    EXPECT_EQ(load_after_percent("no percent here"), -1);
    EXPECT_EQ(load_at_start("  63 PERCENT"), 63);
    // Noise can make a long run of digits: the value is bounded, not overflowed.
    EXPECT_EQ(load_at_start("12241530450000000100001A"), 99999);
    EXPECT_EQ(load_after_percent("% 99999999999999"), 99999);
    std::string poll = "F\r\n=>" + sample + "\r\n=>D 16\r\n" + std::string(10, '.') + "LOAD % 045\r\n=>";
    char load[3];
    ASSERT_TRUE(resident_load_chars(poll.c_str(), int(poll.size()), load));
    EXPECT_EQ(std::string(load, 3), "045");
    // A "%" before position 70 is not the load's.
    std::string early = "%" + std::string(69, 'x') + "..% 123";
    ASSERT_TRUE(resident_load_chars(early.c_str(), int(early.size()), load));
    EXPECT_EQ(std::string(load, 3), "123");
    std::string late = std::string(170, 'x') + "% 999";
    EXPECT_FALSE(resident_load_chars(late.c_str(), int(late.size()), load));
}

}  // namespace

namespace {

// Characters that are no hexadecimal digits but that hex_digit turns into the
// same pair value: the sum alone would let them through.
TEST(ups_frame, a_pair_that_is_not_hexadecimal_fails_even_when_the_sum_holds) {
    struct row {
        const char* pair;
    };
    const row rows[] = {{"Z~"}, {"!!"}, {"G0"}, {"0g"}, {" 0"}, {"0\x10"}, {"+0"}, {"0."}, {"\xAD" "0"}, {"0\xFF"}};
    std::string good = frame_with_sum(sample.substr(0, 78), 0);
    ASSERT_TRUE(status_frame_valid(good.c_str()));
    for (const row& r : rows) {
        // The pair goes in at 10-11 (not interpreted); the last pair restores the sum.
        std::string body = good.substr(0, 78);
        body.replace(10, 2, r.pair);
        std::string frame = frame_with_sum(body, 0);
        int sum = 0;
        for (int i = 0; i < 80; i += 2) sum += 16 * hex_digit(frame[size_t(i)]) + hex_digit(frame[size_t(i) + 1]);
        EXPECT_EQ(sum % 256, 0) << r.pair;  // the old test would have taken it
        EXPECT_FALSE(status_frame_valid(frame.c_str())) << r.pair;
    }
}

TEST(ups_load, a_resident_load_that_is_not_a_number_fails_the_poll) {
    struct row {
        const char* load;
        bool taken;
    };
    const row rows[] = {{"045", true}, {" 45", true}, {"  5", true}, {"\x10" "45", false},
                        {"4 5", false}, {"   ", false}, {"04\r", false}, {"-45", false}};
    for (const row& r : rows) {
        // The frame starts 4 characters into the answer.
        std::string poll = "F\r\n>" + frame_with_sum(sample.substr(0, 78), 0) + "\r\n=>D 16\r\n" +
                           std::string(10, '.') + "LOAD % " + std::string(r.load, 3) + "\r\n=>";
        char record[resident_record_length + 1];
        EXPECT_EQ(resident_status_record(poll.c_str(), int(poll.size()), record), r.taken) << r.load;
        if (r.taken) {
            EXPECT_EQ(std::string(record).size(), 41u);
            EXPECT_EQ(std::string(record).substr(38), std::string(r.load, 3));
        } else {
            EXPECT_EQ(record[0], 0);
        }
    }
}

// A UPS below 0 degrees sends its temperature with a sign, "-005", and sums
// the "-" by the same digit rule as every other character (it counts -10).
TEST(ups_frame, a_negative_reading_with_its_sum_is_a_valid_frame) {
    struct row {
        const char* temperature;
    };
    for (row r : {row{"-005"}, row{"-040"}, row{"-999"}}) {
        std::string body = sample.substr(0, 78);
        body.replace(frame_at::temperature, 4, r.temperature);
        std::string frame = frame_with_sum(body, 0);
        EXPECT_TRUE(status_frame_valid(frame.c_str())) << r.temperature;
        // The sum is the sign's too: the same frame summed as if it were "0" fails.
        std::string as_zero = body;
        as_zero[size_t(frame_at::temperature)] = '0';
        std::string wrong = body + frame_with_sum(as_zero, 0).substr(78);
        EXPECT_FALSE(status_frame_valid(wrong.c_str())) << r.temperature;
    }
    EXPECT_EQ(hex_digit('-'), -10);
    EXPECT_TRUE(is_frame_character('-'));
    EXPECT_FALSE(is_frame_character('+'));
    // gwlog's record carries the field as it came.
    std::string body = sample.substr(0, 78);
    body.replace(frame_at::temperature, 4, "-005");
    std::string poll = "F\r\n>" + frame_with_sum(body, 0) + "\r\n=>D 16\r\n" + std::string(10, '.') + "LOAD % 045\r\n=>";
    char record[resident_record_length + 1];
    ASSERT_TRUE(resident_status_record(poll.c_str(), int(poll.size()), record));
    EXPECT_EQ(std::string(record).substr(30, 8), "0045-005");
}

}  // namespace
