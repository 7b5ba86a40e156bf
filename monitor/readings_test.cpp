// The value texts of the monitor's panels, from the characters of a status
// frame or of the resident's record.
#include <gtest/gtest.h>

#include <string>

#include "monitor/readings.h"

namespace gridward {
namespace {

TEST(monitor_readings, battery_volts_get_their_decimal_point_and_lose_a_leading_zero) {
    struct row {
        const char* chars;
        const char* shown;
    };
    for (row r : {row{"0264", "26.4"}, row{"1264", "126.4"}, row{"0000", "00.0"}, row{"0x64", "x6.4"}}) {
        char out[value_text_size];
        battery_text(r.chars, out);
        EXPECT_STREQ(out, r.shown) << r.chars;
    }
}

// Three digits in Fahrenheit below 100 and two in Celsius below 10: 25 C is
// drawn "077" in Fahrenheit, which reads as 77.
TEST(monitor_readings, temperature_in_either_unit_with_its_leading_zero) {
    struct row {
        char sign;
        const char* chars;
        char unit;
        const char* shown;
    };
    const row rows[] = {
        {'0', "025", 'C', "25"},  {'0', "025", 'F', "077"},   {'0', "005", 'C', "05"},
        {'0', "005", 'F', "041"}, {'0', "100", 'F', "212"},  {'0', "037", 'C', "37"},
        {'0', "000", 'C', "00"},  {'0', "000", 'F', "032"},  {'0', "999", 'F', "1830"},
        // Any unit but 'C' is Fahrenheit, as the record says.
        {'0', "025", 'X', "077"},
        // A sign before the three characters makes the reading negative: in
        // Celsius nothing is drawn; in Fahrenheit it may still be above 0.
        {'-', "005", 'C', "0-5"}, {'-', "005", 'F', "023"}, {'-', "040", 'F', "0-40"},
        // Characters that are not a decimal number draw nothing.
        {'0', "0a5", 'C', "?"},   {'0', "-05", 'C', "?"},
    };
    for (const row& r : rows) {
        char out[value_text_size];
        temperature_text(r.sign, r.chars, r.unit, out);
        EXPECT_STREQ(out, r.shown) << r.sign << r.chars << " " << r.unit;
    }
}

TEST(monitor_readings, the_load_shows_three_digits_and_nothing_when_unknown) {
    struct row {
        int load;
        const char* shown;
    };
    for (row r : {row{45, "045"}, row{100, "100"}, row{0, "000"}, row{7, "007"}, row{-1, ""}}) {
        char out[value_text_size];
        load_text(r.load, out);
        EXPECT_STREQ(out, r.shown) << r.load;
    }
}

TEST(monitor_readings, the_status_is_the_inverter_or_the_highest_alarm_bit_in_the_texts_of_the_type) {
    struct row {
        char inverter;
        const char* alarm;
        int type;
        const char* shown;
    };
    const row rows[] = {
        {'0', "0000", 0, "Normal"},
        {'0', "0900", 0, "Low Runtime Left"},
        {'0', "0900", 1, "Low Runtime Remaining"},
        {'1', "0900", 0, "Inverter On"},
        {'1', "0000", 1, "Inverter On"},
        {'2', "8000", 0, "Inverter On"},  // any character but "0" is the inverter on
        {'0', "8001", 0, "High Temperature"},
        {'0', "0001", 0, "Miscellaneous Alarm 01"},
        {'0', "0001", 1, "Site Wiring Fault"},
        {'0', "0002", 1, "High Battery"},
        {'0', "00ff", 0, "Miscellaneous Alarm 80"},  // lower-case hexadecimal digits
        {'0', "2000", 1, "Circuit Breaker Shutdn"},
    };
    for (const row& r : rows) EXPECT_STREQ(status_text(ups_type_of(r.type), status_number(r.inverter, r.alarm)), r.shown)
                                  << r.inverter << " " << r.alarm << " type " << r.type;
}

TEST(monitor_readings, the_record_places_are_the_frame_places_moved_as_the_resident_copies_them) {
    // The record holds frame positions 0-9, 16-31, 50-53 and 58-65, then the load.
    auto record_of = [](int frame_pos) {
        if (frame_pos < 10) return frame_pos;
        if (frame_pos >= 16 && frame_pos < 32) return frame_pos - 6;
        if (frame_pos >= 50 && frame_pos < 54) return frame_pos - 24;
        if (frame_pos >= 58 && frame_pos < 66) return frame_pos - 28;
        return -1;
    };
    EXPECT_EQ(record_places.volts_in, record_of(frame_places.volts_in));
    EXPECT_EQ(record_places.volts_out, record_of(frame_places.volts_out));
    EXPECT_EQ(record_places.battery, record_of(frame_places.battery));
    EXPECT_EQ(record_places.temperature, record_of(frame_places.temperature));
    EXPECT_EQ(record_places.inverter, record_of(frame_places.inverter));
    EXPECT_EQ(record_places.alarm_word, record_of(frame_places.alarm_word));
    EXPECT_EQ(record_places.load, 38);
}

}  // namespace
}  // namespace gridward
