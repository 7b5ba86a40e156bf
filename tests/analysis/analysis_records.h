#pragma once
// Data logs for the analysis tests: records built field by field, and the header.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pc::testing {

struct log_record {
    std::string stamp = "0310120000";  // MMDDhhmmss
    std::string ac_in = "0230", ac_out = "0230", battery = "0272", temperature = "0031", load = "045";
    std::string runtime = "0120", alarms = "0000";
    // The 41 characters, as gwlog writes them.
    std::string text() const {
        return stamp + "1010" + alarms + ac_in + ac_out + battery + runtime + temperature + load;
    }
};

inline std::string log_header(uint16_t version, uint16_t hours) {
    return std::string{char(version & 0xFF), char(version >> 8), char(hours & 0xFF), char(hours >> 8)};
}

inline std::string data_log(const std::vector<log_record>& records, uint16_t hours = 24, uint16_t version = 282) {
    std::string s = log_header(version, hours);
    for (const log_record& r : records) s += r.text();
    return s;
}

// n records a minute apart from 03-10 00:00:00.
inline std::vector<log_record> minute_records(int n) {
    std::vector<log_record> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        char stamp[20];  // room for any int the compiler cannot rule out
        int day = 10 + i / 1440, minute = i % 1440;
        std::snprintf(stamp, sizeof stamp, "03%02d%02d%02d00", day, minute / 60, minute % 60);
        v[size_t(i)].stamp = stamp;
    }
    return v;
}

}  // namespace pc::testing
