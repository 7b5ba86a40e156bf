// The scenario commands for the far ends: which UPS or modem they reach, what
// they change, and the reasons a wrong one fails with.
#include "pc/script/far_end_commands.h"

#include <gtest/gtest.h>

#include "pc/sim/modem.h"
#include "pc/sim/ups.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> w;
    size_t i = 0;
    while (i < line.size()) {
        size_t end = line.find(' ', i);
        if (end == std::string::npos) end = line.size();
        if (end > i) w.push_back(line.substr(i, end - i));
        i = end + 1;
    }
    return w;
}

// Runs one command line on the PC without booting it; the error, empty when it worked.
std::string run(computer& pc, const std::string& line) {
    std::vector<std::string> w = words(line);
    std::string error;
    std::vector<std::string> args(w.begin() + 1, w.end());
    return script::far_end_command(pc, w[0], args, error) ? "" : error;
}

TEST(ups_scenario, commands_reach_the_first_ups_or_the_one_named) {
    testing::test_pc t([](pc_config& c) { c.com = {"modem", "ups:type1", "ups", "none"}; });
    computer& pc = t.pc();
    for (const char* line : {"ups mains off", "ups COM3 runtime 12", "ups COM3 alarm 8001", "ups temperature 44",
                             "ups load 88", "ups volts-in 207", "ups volts-out 231", "ups battery 251",
                             "ups cable off", "ups noise 20", "ups d16 off", "ups slow 900", "ups COM3 type 1",
                             "modem number 555-0100 ups:type0", "ups COM1 mains off"})
        EXPECT_EQ(run(pc, line), "") << line;
    sim::ups& first = *pc.com.far_end_as<sim::ups>(1);  // COM1 has a modem: the first direct cable is COM2's
    EXPECT_FALSE(first.state().mains());
    EXPECT_EQ(first.state().temperature(), 44);
    EXPECT_EQ(first.state().load(), 88);
    EXPECT_EQ(first.state().volts_in(), 207);
    EXPECT_EQ(first.state().volts_out(), 231);
    EXPECT_EQ(first.state().battery_tenths(), 251);
    EXPECT_FALSE(first.cable());
    sim::ups& third = *pc.com.far_end_as<sim::ups>(2);
    EXPECT_TRUE(third.state().mains());
    EXPECT_EQ(third.state().runtime(), 12);
    EXPECT_EQ(third.state().alarm_word(), 0x8001);
    EXPECT_EQ(third.type(), 1);
    sim::ups* dialled = pc.com.far_end_as<sim::modem>(0)->ups_at("5550100");
    ASSERT_NE(dialled, nullptr);
    EXPECT_EQ(dialled->type(), 0);
    EXPECT_FALSE(dialled->state().mains()) << "COM1 names the UPS behind its modem";
}

TEST(ups_scenario, wrong_commands_say_why) {
    testing::test_pc t([](pc_config& c) {
        c.com = {"ups", "none", "none", "none"};
        c.lpt[0] = "off";
    });
    struct row {
        const char* line;
        const char* reason;
    };
    for (row r : {row{"ups mains maybe", "on or off"}, row{"ups COM2 mains off", "COM2 has no UPS"},
                  row{"ups warp 9", "unknown setting"}, row{"ups alarm 12345", "hexadecimal"},
                  row{"ups runtime -1", "minutes"}, row{"ups type 2", "0 or 1"}, row{"ups mains", "a value"},
                  row{"modem number 1 busy", "no modem"}, row{"printer LPT2 on", "LPT2 has no printer"},
                  row{"printer LPT1 sideways", "on, off or paper-out"}, row{"printer PRN on", "LPT1"}}) {
        std::string error = run(t.pc(), r.line);
        EXPECT_NE(error.find(r.reason), std::string::npos) << r.line << ": \"" << error << "\"";
    }
    testing::test_pc modem_pc([](pc_config& c) { c.com = {"none", "modem", "none", "none"}; });
    EXPECT_NE(run(modem_pc.pc(), "modem number 555 blocked").find("ups:type0"), std::string::npos);
    EXPECT_NE(run(modem_pc.pc(), "modem number -- busy").find("no digits"), std::string::npos);
    EXPECT_NE(run(modem_pc.pc(), "ups mains off").find("no UPS"), std::string::npos) << "an empty phone book";
}

TEST(ups_scenario, a_failing_command_fails_the_scenario_at_its_line) {
    testing::test_pc t;
    EXPECT_EQ(t.run("wait-prompt\nups mains off\nups COM4 mains off\n"), 1);
    EXPECT_NE(t.failure().find("test:3: ups: COM4 has no UPS"), std::string::npos) << t.failure();
    EXPECT_FALSE(t.pc().com.far_end_as<sim::ups>(0)->state().mains());
}

}  // namespace
}  // namespace pc
