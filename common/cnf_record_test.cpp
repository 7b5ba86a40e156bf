#include "common/cnf_record.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(cnf_record_file, defaults_lie_at_their_offsets) {
    cnf_record cnf;
    cnf_set_defaults(cnf);
    uint8_t bytes[cnf_file_size];
    std::memset(bytes, 0xEE, sizeof bytes);
    cnf_encode(cnf, bytes);
    struct row {
        int offset;
        int value;  // a little-endian word, or a byte for the unit
    };
    for (row r : {row{0, 1}, row{2, 0}, row{4, 0}, row{6, 0}, row{8, 1}, row{10, 0}, row{12, 1}, row{14, 0},
                  row{129, 8}, row{131, 1}, row{133, 1}, row{135, 5}, row{137, 2}, row{139, 1}})
        EXPECT_EQ(bytes[r.offset] | (bytes[r.offset + 1] << 8), r.value) << "offset " << r.offset;
    EXPECT_EQ(bytes[141], 'C');
    EXPECT_STREQ(reinterpret_cast<char*>(bytes + 16), "ATZ");
    EXPECT_STREQ(reinterpret_cast<char*>(bytes + 81), "ATD");
    EXPECT_EQ(bytes[85], 0);
}

TEST(cnf_record_file, a_record_survives_the_round_trip_with_negative_numbers_and_full_strings) {
    cnf_record cnf;
    cnf_set_defaults(cnf);
    cnf.runtime_threshold = -2;
    cnf.off_delay = 300;
    cnf.temp_unit = 'X';
    std::memset(cnf.phone_number, '9', sizeof cnf.phone_number - 1);
    cnf.phone_number[sizeof cnf.phone_number - 1] = 0;
    uint8_t bytes[cnf_file_size];
    cnf_encode(cnf, bytes);
    cnf_record back;
    cnf_decode(bytes, back);
    EXPECT_EQ(back.runtime_threshold, -2);
    EXPECT_EQ(back.off_delay, 300);
    EXPECT_EQ(back.temp_unit, 'X');
    EXPECT_EQ(std::strlen(back.phone_number), 43u);
    EXPECT_STREQ(back.modem_init, "ATZ");
}

TEST(cnf_record_file, an_unterminated_string_in_the_file_ends_within_its_area) {
    uint8_t bytes[cnf_file_size];
    std::memset(bytes, 'A', sizeof bytes);
    cnf_record cnf;
    cnf_decode(bytes, cnf);
    EXPECT_EQ(std::strlen(cnf.modem_init), 64u);
    EXPECT_EQ(std::strlen(cnf.dial_command), 3u);
    EXPECT_EQ(std::strlen(cnf.phone_number), 43u);
}

TEST(cnf_record_port, port_index_comes_from_the_flags) {
    struct row {
        int16_t com1, com2, com3, com4;
        int index;
    };
    for (row r : {row{1, 0, 0, 0, 0}, row{0, 1, 0, 0, 1}, row{0, 0, 1, 0, 2}, row{0, 0, 0, 1, 3},
                  row{0, 1, 1, 0, 3}, row{0, 0, 0, 2, 6}, row{0, 0, 0, 0, 0}}) {
        cnf_record cnf;
        cnf_set_defaults(cnf);
        cnf.com1 = r.com1;
        cnf.com2 = r.com2;
        cnf.com3 = r.com3;
        cnf.com4 = r.com4;
        EXPECT_EQ(port_index(cnf), r.index) << r.com1 << r.com2 << r.com3 << r.com4;
    }
}

// The resident's bounds, as the NUT server reports them too.
TEST(cnf_record_bounds, threshold_first_then_the_off_delay_within_it) {
    struct row {
        int16_t threshold, delay, bounded_threshold, bounded_delay;
    };
    for (row r : {row{2, 9, 4, 2}, row{2, 5, 4, 2}, row{10, 0, 10, 1}, row{10, -3, 10, 1}, row{5, 2, 5, 2},
                  row{5, 4, 5, 3}, row{-7, 1, 4, 1}}) {
        cnf_record cnf;
        cnf_set_defaults(cnf);
        cnf.runtime_threshold = r.threshold;
        cnf.off_delay = r.delay;
        cnf_bound_for_resident(cnf);
        EXPECT_EQ(cnf.runtime_threshold, r.bounded_threshold) << r.threshold << "/" << r.delay;
        EXPECT_EQ(cnf.off_delay, r.bounded_delay) << r.threshold << "/" << r.delay;
    }
}

}  // namespace
