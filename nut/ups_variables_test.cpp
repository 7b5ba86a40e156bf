/*
 * Builds status records from text fields and checks the variables made from them. The default
 * record is on mains with no alarm, and a row changes just the fields it is about. The resulting
 * list is turned into a map so that values can be looked up by name. The tests cover the full set
 * and its order, the status words, odd or unreadable fields, and the lookup of names.
 */
#include "nut/ups_variables.h"

#include <gtest/gtest.h>

#include <map>

namespace nut {
namespace {

// A replacement text must keep the width of the default, since the record is made by joining the
// fields: four characters each, but three for the load and one for the inverter.
struct record_fields {
    char inverter = '0';
    std::string alarm = "0000", volts_in = "0230", volts_out = "0231", battery = "0272", runtime = "0045",
                temperature = "0031", load = "045";
};

// A status record as gwlog builds it: clock, status, alarm word, the readings, load.
std::string record(const record_fields& f) {
    std::string r = "1224101530";
    r += std::string("0") + f.inverter + "00";
    r += f.alarm + f.volts_in + f.volts_out + f.battery + f.runtime + f.temperature + f.load;
    // 10 characters of clock, 4 of status, six fields of 4 and a load of 3 make 41. A field of the
    // wrong width would shift the ones after it.
    EXPECT_EQ(r.size(), 41u);
    return r;
}

std::map<std::string, std::string> as_map(const std::vector<variable>& vars) {
    std::map<std::string, std::string> m;
    // A name that came twice would keep only its last value here; the first test's check for
    // strictly rising names rules that out for its list.
    for (const variable& v : vars) m[v.name] = v.value;
    return m;
}

// Known settings with a runtime threshold of 5 minutes and an off delay of 2, which come out as
// 300 and 120 seconds.
const resident_settings threshold_5{true, 5, 2};

TEST(nut_variables, every_reading_in_nut_units) {
    auto vars = ups_variables(record({}), threshold_5, false);
    // The default alarm word is 0000, so ups.alarm is absent from this list.
    std::map<std::string, std::string> expected{
        {"battery.runtime", "2700"}, {"battery.runtime.low", "300"}, {"battery.voltage", "27.2"},
        {"device.mfr", "Zolvan"},    {"device.model", "TORVALE"},   {"device.type", "ups"},
        {"driver.name", "gwlog"},    {"input.voltage", "230"},      {"output.voltage", "231"},
        {"ups.delay.shutdown", "120"}, {"ups.load", "45"},          {"ups.mfr", "Zolvan"},
        {"ups.model", "TORVALE"},    {"ups.status", "OL"},          {"ups.temperature", "31"},
    };
    EXPECT_EQ(as_map(vars), expected);
    // In NUT's order: by name.
    for (size_t i = 1; i < vars.size(); ++i) EXPECT_LT(vars[i - 1].name, vars[i].name);
    // A name that is made but not described would fail here, which keeps the two lists in step.
    for (const variable& v : vars) EXPECT_NE(find_variable_info(v.name), nullptr) << v.name;
}

TEST(nut_variables, the_status_words) {
    struct row {
        const char* what;
        record_fields f;
        bool shutdown_logged;
        const char* status;
    };
    // Inverter 1 puts the record on battery; the alarm word stays 0000 unless one is given.
    auto on_battery = [](std::string runtime, std::string alarm = "0000") {
        record_fields f;
        f.inverter = '1';
        f.runtime = runtime;
        f.alarm = alarm;
        return f;
    };
    record_fields alarm_on_mains;
    alarm_on_mains.alarm = "8000";
    // Runtimes of 6, 5 and 0 against the threshold of 5 show on which side the threshold itself
    // falls. The rows with several words also fix their order: FSD, OB or OL, LB, ALARM.
    const row rows[] = {
        {"on mains", {}, false, "OL"},
        {"on battery", on_battery("0006"), false, "OB"},
        {"at the threshold", on_battery("0005"), false, "OB LB"},
        {"below it", on_battery("0000"), false, "OB LB"},
        {"an alarm", alarm_on_mains, false, "OL ALARM"},
        {"an alarm on battery, low", on_battery("0004", "0800"), false, "OB LB ALARM"},
        {"the shutdown logged", on_battery("0004"), true, "FSD OB LB"},
        {"any inverter character but 0 is on", [] {
             record_fields f;
             f.inverter = 'A';
             return f;
         }(), false, "OB"},
    };
    for (const row& r : rows)
        EXPECT_EQ(as_map(ups_variables(record(r.f), threshold_5, r.shutdown_logged))["ups.status"], r.status) << r.what;
    // Without gwlog's settings there is no threshold to be low against.
    EXPECT_EQ(as_map(ups_variables(record(on_battery("0001")), resident_settings{}, false))["ups.status"], "OB");
}

TEST(nut_variables, fields_as_gwlog_writes_them) {
    struct row {
        const char* what;
        record_fields f;
        const char* name;
        const char* value;  // null: left out
    };
    // Takes a lambda that edits a default record, so a row shows only what differs from it.
    auto with = [](auto change) {
        record_fields f;
        change(f);
        return f;
    };
    const row rows[] = {
        {"below zero", with([](record_fields& f) { f.temperature = "-005"; }), "ups.temperature", "-5"},
        {"a load after blanks", with([](record_fields& f) { f.load = "  7"; }), "ups.load", "7"},
        {"a full load", with([](record_fields& f) { f.load = "100"; }), "ups.load", "100"},
        {"tenths of a volt", with([](record_fields& f) { f.battery = "0095"; }), "battery.voltage", "9.5"},
        {"letters in a decimal field", with([](record_fields& f) { f.volts_in = "02A0"; }), "input.voltage", nullptr},
        {"blanks only", with([](record_fields& f) { f.load = "   "; }), "ups.load", nullptr},
        {"no alarm, no ups.alarm", {}, "ups.alarm", nullptr},
        {"one alarm", with([](record_fields& f) { f.alarm = "8000"; }), "ups.alarm", "High Temperature"},
        {"alarms highest first", with([](record_fields& f) { f.alarm = "0901"; }), "ups.alarm",
         "Low Runtime Left, Low Battery, Miscellaneous Alarm 01"},
        {"lower-case hex", with([](record_fields& f) { f.alarm = "00ab"; }), "ups.alarm",
         "Miscellaneous Alarm 80, Miscellaneous Alarm 20, Miscellaneous Alarm 08, Miscellaneous Alarm 02, "
         "Miscellaneous Alarm 01"},
    };
    for (const row& r : rows) {
        auto m = as_map(ups_variables(record(r.f), threshold_5, false));
        if (r.value) {
            EXPECT_EQ(m[r.name], r.value) << r.what;
        } else {
            // Asks with count because m[r.name] would add the missing name with an empty value.
            EXPECT_EQ(m.count(r.name), 0u) << r.what;
        }
    }
    // Five characters instead of 41: a record of the wrong length gives no variables, not even the
    // fixed ones such as device.type.
    EXPECT_TRUE(ups_variables("short", threshold_5, false).empty());
}

TEST(nut_variables, every_name_is_known_in_any_case) {
    ASSERT_NE(find_variable_info("UPS.Status"), nullptr);
    EXPECT_STREQ(find_variable_info("UPS.Status")->name, "ups.status");
    EXPECT_GT(find_variable_info("ups.status")->string_size, 0);
    EXPECT_EQ(find_variable_info("ups.load")->string_size, 0);
    EXPECT_EQ(find_variable_info("ups.firmware"), nullptr);
    // The explicit length of 12 keeps the NUL and the x after it. A comparison that stopped at the
    // NUL would take this for ups.status.
    EXPECT_EQ(find_variable_info(std::string("ups.status\0x", 12)), nullptr);
}

}  // namespace
}  // namespace nut
