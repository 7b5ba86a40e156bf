// gwpc --export's rows and text: the data log read as the analysis reads it (its
// failures, its skips, its turn of the year, counted back from the file's date
// stamp), the event log's lines, and CSV and JSON Lines as their readers want them.
#include "gwpc/log_export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/data_log.h"

namespace gwpc {
namespace {

// A record as gwlog writes it: clock MMDDhhmmss, status "0000" with the inverter
// at 11, alarm word, volts in and out, battery tenths, runtime, temperature, load.
std::string record(const char* clock, char inverter = '0', const char* alarm = "0000", const char* temperature = "0025",
                   const char* runtime = "0045") {
    std::string r = std::string(clock) + "0" + inverter + "00" + alarm + "0230" + "0229" + "0273" + runtime +
                    temperature + "045";
    EXPECT_EQ(r.size(), 41u) << r;
    return r;
}

std::string log_of(const std::vector<std::string>& records, uint16_t version = 282, uint16_t hours = 24) {
    std::string bytes{char(version & 0xFF), char(version >> 8), char(hours & 0xFF), char(hours >> 8)};
    for (const std::string& r : records) bytes += r;
    return bytes;
}

std::vector<std::string> times(const export_table& t) {
    std::vector<std::string> out;
    for (const auto& row : t.rows) out.push_back(row[0].text);
    return out;
}

TEST(gwpc_export, a_damaged_log_has_the_analysis_s_message) {
    const int stamp[6] = {2027, 1, 1, 12, 0, 0};
    struct row {
        std::string bytes;
        int result;
    };
    const row rows[] = {
        {"", gridward::data_log_damaged},
        {log_of({}), gridward::data_log_damaged},  // a header and no record
        {log_of({record("1224100000")}) + "x", gridward::data_log_damaged},
        {log_of({record("1224100000")}, 281), gridward::data_log_bad_version},
        {log_of({record("1224100000")}), gridward::data_log_ok},
    };
    for (const row& r : rows) {
        export_table t;
        int skipped = -1;
        EXPECT_EQ(data_log_rows(r.bytes, stamp, t, skipped), r.result) << r.bytes.size() << " bytes";
    }
    EXPECT_STREQ(gridward::data_log_message(gridward::data_log_damaged), "Data file invalid or damaged.");
}

TEST(gwpc_export, the_year_from_the_file_s_stamp_counted_back_at_each_turn) {
    struct row {
        const char* what;
        std::vector<std::string> clocks;
        int stamp[6];
        std::vector<std::string> times;
        int skipped;
    };
    const row rows[] = {
        {"one year", {"0307140509", "0307140519"}, {1992, 3, 7, 14, 5, 30}, {"1992-03-07T14:05:09", "1992-03-07T14:05:19"}, 0},
        {"over New Year",
         {"1231235950", "0101000000", "0101000010"},
         {2027, 1, 1, 0, 1, 0},
         {"2026-12-31T23:59:50", "2027-01-01T00:00:00", "2027-01-01T00:00:10"},
         0},
        // The log was last changed in the new year, its last record before it.
        {"changed after New Year", {"1231235950"}, {2027, 1, 2, 9, 0, 0}, {"2026-12-31T23:59:50"}, 0},
        // A UPS clock a little ahead of the PC's: the same year still.
        {"a clock ahead", {"0307140509"}, {1992, 3, 7, 14, 5, 0}, {"1992-03-07T14:05:09"}, 0},
        // A record whose time stamp does not convert has no place: skipped, as the analysis skips it.
        {"no time stamp", {"0307140509", "03  1405xx", "0307140529"}, {1992, 3, 7, 15, 0, 0},
         {"1992-03-07T14:05:09", "1992-03-07T14:05:29"}, 1},
    };
    for (const row& r : rows) {
        std::vector<std::string> records;
        for (const std::string& c : r.clocks) records.push_back(record(c.c_str()));
        export_table t;
        int skipped = -1;
        ASSERT_EQ(data_log_rows(log_of(records), r.stamp, t, skipped), gridward::data_log_ok) << r.what;
        EXPECT_EQ(times(t), r.times) << r.what;
        EXPECT_EQ(skipped, r.skipped) << r.what;
    }
}

TEST(gwpc_export, each_column_of_a_record) {
    const int stamp[6] = {2026, 12, 24, 12, 0, 0};
    export_table t;
    int skipped = 0;
    ASSERT_EQ(data_log_rows(log_of({record("1224100000", '1', "8112", "-005", "   7")}), stamp, t, skipped),
              gridward::data_log_ok);
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.columns, data_columns());
    std::string csv = export_text(t, export_format::csv);
    EXPECT_EQ(csv, "time,ac_in_volts,ac_out_volts,battery_volts,runtime_minutes,temperature_c,load_percent,"
                   "inverter_on,alarm_word,alarms\r\n"
                   "2026-12-24T10:00:00,230,229,27.3,7,-5,45,1,8112,"
                   "\"High Temperature, Low Battery, Miscellaneous Alarm 10, Miscellaneous Alarm 02\"\r\n");
    EXPECT_EQ(export_text(t, export_format::json),
              "{\"time\": \"2026-12-24T10:00:00\", \"ac_in_volts\": 230, \"ac_out_volts\": 229, \"battery_volts\": "
              "27.3, \"runtime_minutes\": 7, \"temperature_c\": -5, \"load_percent\": 45, \"inverter_on\": true, "
              "\"alarm_word\": \"8112\", \"alarms\": [\"High Temperature\", \"Low Battery\", \"Miscellaneous Alarm "
              "10\", \"Miscellaneous Alarm 02\"]}\n");
}

TEST(gwpc_export, event_lines_quoted_and_escaped_for_their_readers) {
    std::string log = "03/07/1992 - 14:05:09, Inverter On.                   \r\n"
                      "a line of the user's\r\n"
                      "03/07/1992 - 14:06:00, Note, \"quoted\"\t\x82t\xE9\r\n"
                      "\x1A";
    export_table t;
    int skipped = 0;
    event_log_rows(log, t, skipped);
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(export_text(t, export_format::csv), "time,text\r\n"
                                                  "1992-03-07T14:05:09,Inverter On.\r\n"
                                                  "1992-03-07T14:06:00,\"Note, \"\"quoted\"\"\t\xC3\xA9t\xCE\x98\"\r\n");
    EXPECT_EQ(export_text(t, export_format::json),
              "{\"time\": \"1992-03-07T14:05:09\", \"text\": \"Inverter On.\"}\n"
              "{\"time\": \"1992-03-07T14:06:00\", \"text\": \"Note, \\\"quoted\\\"\\t\xC3\xA9t\xCE\x98\"}\n");
}

}  // namespace
}  // namespace gwpc
