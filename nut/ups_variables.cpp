/*
 * Turns one fixed-width status record into a list of named text values. Readings are cut out by
 * position, checked character by character and scaled; the alarm word and the battery state are
 * worked into a status text; the settings add two more values when they are known. Values are
 * added in name order, which the table of descriptions follows too, and a lookup in that table
 * ignores case.
 */
#include "nut/ups_variables.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "common/ups_protocol.h"
#include "common/ups_types.h"

namespace nut {

namespace {

// A name that ups_variables adds needs a row here as well, or find_variable_info answers null for
// it.
const variable_info infos[] = {
    {"battery.runtime", "Runtime left on the battery (seconds)", 0},
    {"battery.runtime.low", "Runtime left at which the shutdown starts (seconds)", 0},
    {"battery.voltage", "Battery voltage (V)", 0},
    {"device.mfr", "Device manufacturer", 32},
    {"device.model", "Device model", 32},
    {"device.type", "Device type", 16},
    {"driver.name", "Program that watches the UPS", 16},
    {"input.voltage", "Input voltage (V)", 0},
    {"output.voltage", "Output voltage (V)", 0},
    {"ups.alarm", "Alarms the UPS reports", 400},
    {"ups.delay.shutdown", "Delay from the shutdown to the output going off (seconds)", 0},
    {"ups.load", "Load on the UPS (percent)", 0},
    {"ups.mfr", "UPS manufacturer", 32},
    {"ups.model", "UPS model", 32},
    {"ups.status", "UPS status", 32},
    {"ups.temperature", "UPS temperature (degrees C)", 0},
};

// A decimal field of the record: blanks, an optional minus, then digits to its end.
bool field_number(const std::string& record, int at, int width, int& out) {
    // The number grows in v and is handed out only at the end, so a refused field leaves out
    // untouched. "-005" gives -5; "02A0" is refused at the A.
    int i = at, end = at + width, sign = 1, v = 0;
    while (i < end && record[size_t(i)] == ' ') ++i;
    if (i < end && record[size_t(i)] == '-') {
        sign = -1;
        ++i;
    }
    // Blanks only, or a minus with nothing after it, is no number.
    if (i == end) return false;
    for (; i < end; ++i) {
        char c = record[size_t(i)];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = sign * v;
    return true;
}

std::string tenths(int v) {
    char text[16];
    // The sign is written apart from the digits because -5 / 10 is 0 and would lose it: -5 gives
    // -0.5, and 272 gives 27.2.
    std::snprintf(text, sizeof text, "%s%d.%d", v < 0 ? "-" : "", (v < 0 ? -v : v) / 10, (v < 0 ? -v : v) % 10);
    return text;
}

}  // namespace

const variable_info* find_variable_info(const std::string& name) {
    // The whole name: a NUL inside it is no end of it.
    for (const variable_info& i : infos)
        if (name.size() == std::strlen(i.name) && ::strncasecmp(i.name, name.data(), name.size()) == 0) return &i;
    return nullptr;
}

std::vector<variable> ups_variables(const std::string& record, const resident_settings& settings,
                                    bool shutdown_logged) {
    std::vector<variable> vars;
    // The fields below are read at fixed offsets with no further bounds check, so the length has
    // to be right first.
    if (record.size() != size_t(resident_record_length)) return vars;
    auto add = [&](const char* name, std::string value) { vars.push_back({name, std::move(value)}); };
    auto number = [&](const char* name, int at, int width, auto shown) {
        int v = 0;
        if (field_number(record, at, width, v)) add(name, shown(v));
    };
    auto plain = [](int v) { return std::to_string(v); };
    // Minutes in, seconds out: a runtime of 45 becomes 2700.
    auto minutes = [](int v) { return std::to_string(v * 60); };

    bool on_battery = record[record_at::inverter] != '0';
    int word = 0;
    bool word_known = true;
    for (int i = 0; i < 4; ++i) {
        char c = record[size_t(record_at::alarm_word + i)];
        // One character that is no hex digit spoils the whole word: it then stays 0 and no alarm
        // is reported.
        if (!is_hex_digit(c)) word_known = false;
    }
    if (word_known) word = frame_hex(record.c_str(), record_at::alarm_word, 4) & 0xFFFF;
    // Read here as a number too, because the LB test compares minutes while the variable carries
    // seconds as text.
    int runtime = -1;
    bool runtime_known = field_number(record, record_at::runtime, 4, runtime);

    number("battery.runtime", record_at::runtime, 4, minutes);
    if (settings.known) add("battery.runtime.low", minutes(settings.runtime_threshold));
    number("battery.voltage", record_at::battery_volts, 4, tenths);
    add("device.mfr", "Zolvan");
    add("device.model", "TORVALE");
    add("device.type", "ups");
    add("driver.name", "gwlog");
    number("input.voltage", record_at::volts_in, 4, plain);
    number("output.voltage", record_at::volts_out, 4, plain);
    if (word) {
        // Highest bit first, as the event log and the monitor's status take them;
        // gwlog speaks to a type-0 UPS only.
        std::string alarms;
        // 0901h has bits 11, 8 and 0 set, so it gives three texts in that order, with commas
        // between them.
        for (int bit = 15; bit >= 0; --bit)
            if (word & (1 << bit)) {
                if (!alarms.empty()) alarms += ", ";
                alarms += alarm_bit_text(0, bit);
            }
        add("ups.alarm", alarms);
    }
    if (settings.known) add("ups.delay.shutdown", minutes(settings.off_delay));
    number("ups.load", record_at::load, 3, plain);
    add("ups.mfr", "Zolvan");
    add("ups.model", "TORVALE");
    std::string status = shutdown_logged ? "FSD " : "";
    status += on_battery ? "OB" : "OL";
    // The threshold itself counts as low: with a threshold of 5, a runtime of 5 gives LB and 6
    // does not. Without settings or a readable runtime there is nothing to compare, and LB is left
    // out.
    if (on_battery && settings.known && runtime_known && runtime <= settings.runtime_threshold) status += " LB";
    if (word) status += " ALARM";
    add("ups.status", status);
    number("ups.temperature", record_at::temperature, 4, plain);
    return vars;
}

}  // namespace nut
