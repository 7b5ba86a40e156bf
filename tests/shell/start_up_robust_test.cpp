// gridward where the drive or its files refuse writing: it starts, keeps the
// settings it can read, and says what it cannot write; no DOS error prompt can
// end it while its hooks stand.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "common/cnf_record.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

std::string config_bytes(int16_t monitor_hours) {
    cnf_record cnf;
    cnf_set_defaults(cnf);
    cnf.monitor_hours = monitor_hours;
    uint8_t bytes[cnf_file_size];
    cnf_encode(cnf, bytes);
    return std::string(reinterpret_cast<char*>(bytes), sizeof bytes);
}

const char start_gridward[] = "wait-prompt\ntype \"gridward\\r\"\n";
const char to_menu[] = "wait-screen \"Analyse GW_DAT.TXT\" 30s\nwait 6s\n";
// Communication parameters, then Save (field 12).
const char save_comm[] = "key Right Right Enter\nwait-screen \"Communication parameters\" 5s\n"
                         "key Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Enter\n";
// Exit, from the menu's first entry or from "Communication": the GridWard column
// is to the left of the first and to the right of the third (the menu wraps).
const char exit_confirmed[] = "wait-screen \"Return to DOS now?\" 5s\nkey Tab 0x4605\nwait-prompt 10s\n";
const std::string leave_from_setup = std::string("key Esc\nwait 1s\nkey Right Down Enter\n") + exit_confirmed;
const std::string leave_from_start = std::string("key Left Down Enter\n") + exit_confirmed;

TEST(shell_start_up_robust, on_a_read_only_drive_it_starts_and_says_the_settings_cannot_be_saved) {
    testing::test_pc t([](pc_config& c) { c.read_only = true; });
    ::mkdir(t.host("GRIDWARD").c_str(), 0755);
    t.write_file("GRIDWARD/GRIDWARD.CNF", config_bytes(24));
    std::string s = std::string(start_gridward) + to_menu + "expect-no-screen \"Graphics file missing.\"\n" +
                    "expect-no-screen \"Abort, Retry, Fail?\"\n" + save_comm +
                    "wait-screen \"Unable to save GRIDWARD.CNF.\" 5s\nwait 4s\n" + leave_from_setup;
    ASSERT_EQ(t.run(s), 0) << t.failure() << "\n" << t.pc().screen_text();
    EXPECT_EQ(t.pc().k.last_exit_code() & 0xFF, 0);
    EXPECT_EQ(t.read_file("GRIDWARD/GRIDWARD.CNF"), config_bytes(24));
}

TEST(shell_start_up_robust, a_read_only_configuration_file_is_read_not_replaced_by_the_defaults) {
    testing::test_pc t([](pc_config& c) { c.video = adapter_kind::cga; });
    ::mkdir(t.host("GRIDWARD").c_str(), 0755);
    t.write_file("GRIDWARD/GRIDWARD.CNF", config_bytes(24));
    ::chmod(t.host("GRIDWARD/GRIDWARD.CNF").c_str(), 0444);
    std::string s = std::string(start_gridward) + "wait-screen \"GRIDWARD.CNF cannot be written:\" 30s\n"
                    "expect-no-screen \"WARNING: configuration changed.\"\nwait 4s\n" + to_menu + leave_from_start;
    ASSERT_EQ(t.run(s), 0) << t.failure() << "\n" << t.pc().screen_text();
    EXPECT_EQ(t.read_file("GRIDWARD/GRIDWARD.CNF"), config_bytes(24));
    ::chmod(t.host("GRIDWARD/GRIDWARD.CNF").c_str(), 0644);
}

}  // namespace
}  // namespace pc
