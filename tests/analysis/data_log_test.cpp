// The data log loader: the checks in their order, the conversion of records, the
// scales, the calendar of the time axis and the title.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/data_log.h"
#include "pc/crt/crt.h"
#include "tests/analysis/analysis_records.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

using gridward::analysis_sample;
using gridward::analysis_summary;
using testing::log_record;

// Holds copies of all that a test looks at, because the PC and its memory are gone when load()
// returns.
struct loaded {
    int result = -1;
    analysis_summary summary;
    std::vector<analysis_sample> samples;
    int free_before = 0, free_after = 0;  // the largest DOS block, in paragraphs
};

int largest_block() {
    uint16_t segment = 0;
    // 0xFFFF paragraphs are nearly 1 MB, more than DOS can give. The call fails, takes nothing,
    // and returns the size of the largest free block instead.
    return crt::allocmem(0xFFFF, &segment);
}

// Loads `file` as C:\GW_DAT.TXT in a program of the PC.
loaded load(const std::string& file, char unit = 'C') {
    // Declared before the PC because the program writes into it by reference while t.run() is
    // under way.
    loaded out;
    testing::test_pc t;
    t.write_file("GW_DAT.TXT", file);
    t.add_program("LOAD", [&](int, char**) {
        out.free_before = largest_block();
        gridward::data_log_reader log;
        out.result = gridward::open_data_log("C:\\GW_DAT.TXT", log);
        // After a failure nothing is released here, so the loader itself must have given back
        // whatever it took; free_after shows whether it did.
        if (out.result == gridward::data_log_ok) {
            gridward::read_samples(log, unit, out.summary);
            // The samples are copied out before release_samples, as the table's memory is no
            // longer ours after it.
            for (int i = 0; i < out.summary.sample_count; ++i) out.samples.push_back(gridward::sample_at(log.table, i));
            gridward::release_samples(log.table);
        }
        out.free_after = largest_block();
        return 0;
    });
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which this function cannot
    // do.
    EXPECT_EQ(t.run("wait-prompt\ntype \"load\\r\"\nwait-prompt 30s\n"), 0) << t.failure();
    return out;
}

TEST(analysis_data_log, each_check_in_its_order_and_nothing_held_after_a_failure) {
    std::string one = log_record{}.text();
    struct row {
        std::string file;
        int result;
        const char* why;
    };
    // The version is stored low byte first: 0x1A 0x01 is 0x011A, or 282. That two-byte file thus
    // has the right version and fails by its length alone. The 45 blanks are the reverse: 4 + 41
    // is a good length, but 0x2020 is not the version.
    const row rows[] = {
        {testing::log_header(282, 8), gridward::data_log_damaged, "a header without a record"},
        {testing::log_header(282, 8) + one + "x", gridward::data_log_damaged, "4 + 41 n + 1 bytes"},
        {"\x1A\x01", gridward::data_log_damaged, "shorter than a header"},
        {testing::log_header(281, 8) + one, gridward::data_log_bad_version, "version 281"},
        {std::string(45, ' '), gridward::data_log_bad_version, "blanks"},
        {testing::log_header(282, 8) + one, gridward::data_log_ok, "one record"},
    };
    for (const row& r : rows) {
        loaded l = load(r.file);
        EXPECT_EQ(l.result, r.result) << r.why;
        // Holds for the good log as well, where release_samples has to give back the whole table.
        EXPECT_EQ(l.free_after, l.free_before) << r.why;
    }
    // load() always writes the file, so the missing one needs a PC of its own.
    testing::test_pc t;
    int result = -1;
    t.add_program("LOAD", [&](int, char**) {
        gridward::data_log_reader log;
        result = gridward::open_data_log("C:\\GW_DAT.TXT", log);
        return 0;
    });
    ASSERT_EQ(t.run("wait-prompt\ntype \"load\\r\"\nwait-prompt 30s\n"), 0) << t.failure();
    EXPECT_EQ(result, gridward::data_log_not_found);
    EXPECT_STREQ(gridward::data_log_message(gridward::data_log_not_found), "Data file not found.");
    EXPECT_STREQ(gridward::data_log_message(gridward::data_log_damaged), "Data file invalid or damaged.");
    EXPECT_STREQ(gridward::data_log_message(gridward::data_log_no_memory), "Insufficient memory.");
    EXPECT_STREQ(gridward::data_log_message(gridward::data_log_bad_version), "Invalid data file version.");
}

TEST(analysis_data_log, one_record_sets_the_ac_and_battery_tops_and_leaves_the_floors) {
    for (char unit : {'C', 'F'}) {
        log_record r;
        r.ac_in = "1217";
        r.temperature = "0099";
        r.load = "180";
        r.battery = "0273";
        loaded l = load(testing::data_log({r}, 8), unit);
        ASSERT_EQ(l.result, gridward::data_log_ok);
        // The first sample sets the AC and battery tops outright, while temperature and load keep
        // their starting tops of 70 C (158 F) and 125, although 99 degrees and 180 percent are
        // above them. The battery field counts tenths, so "0273" is 27.3.
        const analysis_summary& m = l.summary;
        EXPECT_EQ(m.sample_count, 1);
        EXPECT_EQ(m.period_s, 8 * 3600.0);
        EXPECT_EQ(m.ac_in_top, 1217);
        EXPECT_EQ(m.ac_out_top, 230);
        EXPECT_DOUBLE_EQ(m.battery_top, 27.3);
        EXPECT_EQ(m.temp_top, unit == 'C' ? 70 : 158) << "the first sample is not in the temperature maximum";
        EXPECT_EQ(m.temp_bottom, unit == 'C' ? 0 : 32);
        EXPECT_EQ(m.load_top, 125) << "nor in the load maximum";
        EXPECT_EQ(m.temp_unit, unit);
        EXPECT_STREQ(m.status_text, "NORMAL");
        EXPECT_EQ(l.samples[0].time_s, 0);
        // The sample itself keeps its reading: 99 * 1.8 + 32 = 210.2, held as 210.
        EXPECT_EQ(l.samples[0].temperature, unit == 'C' ? 99 : 210);
    }
}

TEST(analysis_data_log, later_samples_raise_the_scales_by_their_truncated_values) {
    std::vector<log_record> v = testing::minute_records(4);
    // From the second record on, each reading can raise a top. Temperature goes from 70 to 75 by
    // "75.9", not to the 80 of the first record; load goes from 125 to 130. The AC input stays at
    // its first 230, since 21.7 and 121 are lower.
    v[0].temperature = "0080";  // above the scale, and it stays there
    v[1].ac_in = "21.7", v[1].temperature = "0030", v[1].load = "130";
    v[2].ac_out = "0241", v[2].battery = "0281", v[2].temperature = "0030";
    v[3].ac_in = "0121", v[3].temperature = "75.9", v[3].load = "99.";
    loaded l = load(testing::data_log(v));
    ASSERT_EQ(l.result, gridward::data_log_ok);
    const analysis_summary& m = l.summary;
    EXPECT_EQ(m.sample_count, 4);
    EXPECT_EQ(m.ac_in_top, 230);
    EXPECT_EQ(m.ac_out_top, 241);
    EXPECT_DOUBLE_EQ(m.battery_top, 28.1);
    EXPECT_EQ(m.temp_top, 75);
    EXPECT_EQ(m.load_top, 130);
    // Only the scale drops the fraction; the sample keeps 21.7.
    EXPECT_DOUBLE_EQ(l.samples[1].ac_in, 21.7);
    EXPECT_EQ(l.samples[3].time_s, 180);

    // The 80 degree first sample above a scale of 70 that the rest never raise.
    v = testing::minute_records(3);
    v[0].temperature = "0080";
    v[1].temperature = v[2].temperature = "0030";
    l = load(testing::data_log(v));
    EXPECT_EQ(l.summary.temp_top, 70);
    EXPECT_EQ(l.samples[0].temperature, 80);

    // An AC input of 21.7 counts as 21 for its scale.
    v = testing::minute_records(2);
    // The first record sets the top to 10, and the second raises it to 21.
    v[0].ac_in = "0010", v[1].ac_in = "21.7";
    l = load(testing::data_log(v));
    EXPECT_EQ(l.summary.ac_in_top, 21);
}

TEST(analysis_data_log, the_time_axis_counts_the_calendar_and_turns_the_year) {
    struct row {
        std::vector<std::string> stamps;
        std::vector<double> seconds;
        const char* why;
    };
    // Times count from the first record, and a stamp earlier than the one before it belongs to the
    // next year. From 28 February 23:00 to 1 March 01:00 is 1 + 24 + 1 = 26 hours with the 29th in
    // between. From 31 December to 28 February is 31 + 28 = 59 days, and 1 March follows at 60
    // because year 1 has no 29th. Ten seconds back gives 365 days less 10 seconds.
    const row rows[] = {
        {{"1231235955", "0101000005", "0101000105"}, {0, 10, 70}, "New Year, and the records after it"},
        {{"1231235950", "0101000000"}, {0, 10}, "the edge case of the loader"},
        {{"0228120000", "0301120000"}, {0, 48 * 3600}, "year 0 counts a 29th of February"},
        {{"0228230000", "0301010000"}, {0, 26 * 3600}, "the same across midnight"},
        {{"1231120000", "0228120000", "0301120000"}, {0, 59 * 86400, 60 * 86400}, "year 1 has no 29th"},
        {{"0310120000", "0310115950"}, {0, 365 * 86400 - 10}, "a step back is a year on"},
    };
    for (const row& r : rows) {
        std::vector<log_record> v;
        // Only the stamp, the first member, is given; the other fields keep their defaults.
        for (const std::string& s : r.stamps) v.push_back(log_record{s});
        loaded l = load(testing::data_log(v));
        // Fatal, because the loop below indexes the samples by the expected count.
        ASSERT_EQ(l.samples.size(), r.seconds.size()) << r.why;
        for (size_t i = 0; i < r.seconds.size(); ++i) EXPECT_EQ(l.samples[i].time_s, r.seconds[i]) << r.why << " #" << i;
    }
}

TEST(analysis_data_log, fields_that_do_not_convert_are_zero_and_leave_the_scales_alone) {
    // A bad field costs only its own reading, which becomes 0, but a record without a time stamp
    // has no place on the axis and is dropped. Five records therefore give four samples, and
    // samples[3] is v[4], at 4 * 60 = 240 seconds.
    std::vector<log_record> v = testing::minute_records(5);
    v[1].ac_in = "ABCD";                     // this field only: the others keep their readings
    v[2].ac_in = "9e99", v[2].load = "nan";  // not readings a field can hold
    v[3].stamp = "          ";               // no time stamp: left out
    v[4].alarms = "00A0";                    // hexadecimal digits in the alarm word cost nothing
    loaded l = load(testing::data_log(v));
    ASSERT_EQ(l.result, gridward::data_log_ok);
    ASSERT_EQ(l.summary.sample_count, 4);
    EXPECT_EQ(l.samples[1].ac_in, 0);
    EXPECT_EQ(l.samples[1].ac_out, 230);
    EXPECT_DOUBLE_EQ(l.samples[1].battery, 27.2);
    EXPECT_EQ(l.samples[2].ac_in, 0);
    EXPECT_EQ(l.samples[2].load, 0);
    EXPECT_EQ(l.samples[3].time_s, 240);
    EXPECT_EQ(l.samples[3].ac_in, 230);
    EXPECT_EQ(l.samples[3].load, 45);
    // The first record set this top to 230; neither "ABCD" nor "9e99" moved it.
    EXPECT_EQ(l.summary.ac_in_top, 230);
    EXPECT_EQ(l.summary.load_top, 125);
    for (const analysis_sample& s : l.samples)
        for (double d : {s.time_s, s.ac_in, s.ac_out, s.battery, s.load, s.temperature}) EXPECT_TRUE(std::isfinite(d));

    // Raw records of letters and of control bytes.
    std::string junk = testing::log_header(282, 8) + log_record{}.text() + std::string(41, 'Z');
    // The length 3 is given because the text starts with a zero byte, which would otherwise end
    // it. 3 + 38 makes a full 41 characters, so the file passes the length check and the records
    // are judged by their contents.
    junk += std::string("\0\x01\xFF", 3) + std::string(38, '9');
    l = load(junk);
    // Both junk records are left out and only the good first one counts.
    EXPECT_EQ(l.summary.sample_count, 1);
    EXPECT_EQ(l.summary.ac_in_top, 230);
}

TEST(analysis_data_log, a_log_longer_than_the_table_is_read_up_to_its_1365_samples) {
    // The 35 records beyond the table are dropped without an error. The last one kept has index
    // 1364, and at a minute each it lies at 81840 seconds.
    loaded l = load(testing::data_log(testing::minute_records(1400)));
    ASSERT_EQ(l.result, gridward::data_log_ok);
    EXPECT_EQ(l.summary.sample_count, 1365);
    EXPECT_EQ(l.samples.back().time_s, 1364 * 60);
}

TEST(analysis_data_log, temperatures_in_the_unit_and_the_title) {
    struct temperature_row {
        double celsius;
        char unit;
        int16_t value;
    };
    // The fraction goes before the conversion and again after it: 25.9 becomes 25, and 25 * 1.8 +
    // 32 = 77, where 25.9 itself would give 78. It is cut towards zero, so -5.5 becomes -5 and
    // then 23 F. A unit other than C, such as X, converts as F does: 38 gives 100.4, so 100.
    for (const temperature_row& r : {temperature_row{25.9, 'F', 77}, {26, 'F', 78}, {25.9, 'C', 25}, {-5.5, 'F', 23},
                                     {70, 'F', 158}, {-5.5, 'C', -5}, {38, 'X', 100}})
        EXPECT_EQ(gridward::converted_temperature(r.celsius, r.unit), r.value) << r.celsius << r.unit;
    struct title_row {
        int hours;
        const char* title;
    };
    // The same hours as in the room test, here without a screen: 24 and 48 divide into whole days,
    // 8 and 36 do not.
    for (const title_row& r : {title_row{8, "8 Hour Analysis"}, {24, "1 Day Analysis"}, {48, "2 Day Analysis"},
                               {36, "36 Hour Analysis"}}) {
        char title[32];
        gridward::format_analysis_title(r.hours, title, sizeof title);
        EXPECT_STREQ(title, r.title);
    }
}

}  // namespace
}  // namespace pc
