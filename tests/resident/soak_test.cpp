// Resident monitoring with random faults, across midnight; the week runs in
// bench/bench_soak_week.cpp. Afterwards the logs must be whole and every mains
// failure must show as its events. Under the test build's sanitizers a machine
// day takes about three host minutes, beyond a test's time limit: until the PC
// runs faster, the tests soak six hours around midnight.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "bench/bench_soak_scenario.h"
#include "common/cnf_record.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

size_t times_logged(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

constexpr int soak_hours = 6;

TEST(resident_soak, hours_of_random_faults_across_midnight_keep_the_logs_whole) {
    soak::plan plan = soak::make_plan(soak_hours, 7);
    ASSERT_GE(plan.mains_failures, 1);
    testing::test_pc t([](pc_config& c) {
        c.boot_clock = 1798070400 + (24 - soak_hours / 2) * 3600;  // midnight falls in the middle
        c.disk_latency = 20 * ns_per_ms;
    });
    ::mkdir(t.host("GRIDWARD").c_str(), 0755);
    cnf_record cnf;
    cnf_set_defaults(cnf);
    uint8_t bytes[cnf_file_size];
    cnf_encode(cnf, bytes);
    t.write_file("GRIDWARD/GRIDWARD.CNF", std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
    ASSERT_EQ(t.run(plan.scenario), 0) << t.failure() << "\n" << t.pc().screen_text();
    std::string log = t.read_file("GRIDWARD/PWR_LOG.TXT");
    EXPECT_EQ(log.size() % 56, 0u);
    for (size_t at = 0; at + 56 <= log.size(); at += 56) ASSERT_EQ(log.substr(at + 54, 2), "\r\n") << at;
    EXPECT_GE(times_logged(log, "Inverter On."), size_t(plan.mains_failures));
    EXPECT_GE(times_logged(log, "Inverter Off."), size_t(plan.mains_failures));
    EXPECT_EQ(times_logged(log, "Shutdown Activated."), 1u);
    EXPECT_NE(log.find("12/25/2026 - 0"), std::string::npos);  // it went on past midnight
    for (const char* name : {"GRIDWARD/GW_DAT.TXT", "GRIDWARD/GW_DAT.SAV"}) {
        if (!t.exists(name)) continue;
        std::string data = t.read_file(name);
        ASSERT_GE(data.size(), 4u) << name;
        EXPECT_EQ((data.size() - 4) % 41, 0u) << name;
        EXPECT_EQ(data.substr(0, 2), "\x1A\x01") << name;
    }
}

}  // namespace
}  // namespace pc
