// The parameter screens: bound to the record, kept, saved or thrown away.
#include <gtest/gtest.h>

#include "common/cnf_record.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

cnf_record stored(testing::test_pc& t) {
    std::string bytes = t.read_file("GRIDWARD/GRIDWARD.CNF");
    cnf_record c{};
    if (bytes.size() == 142) cnf_decode(reinterpret_cast<const uint8_t*>(bytes.data()), c);
    return c;
}

const char start[] = "wait-prompt\ntype \"gridward\\r\"\nwait-screen \"Analyse GW_DAT.TXT\" 30s\nwait 6s\n";
const char open_comm[] = "key Right Right Enter\nwait-screen \"Communication parameters\" 5s\n";

TEST(shell_parameters, escape_throws_the_changes_away_and_save_writes_them) {
    struct row {
        const char* edit;  // keys on the open form, ending it
        int16_t com1, com2;
    };
    const row rows[] = {
        // COM2 chosen, then Escape: as before.
        {"key Down Space Esc\n", 1, 0},
        // COM2 chosen, then Save (field 12) with Enter.
        {"key Down Space Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Enter\n", 0, 1},
    };
    for (const row& r : rows) {
        testing::test_pc t([](pc_config& c) { c.video = adapter_kind::cga; });
        std::string s = std::string(start) + open_comm + r.edit +
                        "wait 1s\nexpect-no-screen \"Communication parameters\"\n"
                        // The menu's cursor is still on the entry: Enter opens the form again.
                        "key Enter\nwait-screen \"Communication parameters\" 5s\n"
                        "key Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Enter\nwait 1s\n";
        ASSERT_EQ(t.run(s), 0) << t.failure() << t.pc().screen_text();
        cnf_record c = stored(t);
        EXPECT_EQ(c.com1, r.com1) << r.edit;
        EXPECT_EQ(c.com2, r.com2) << r.edit;
        EXPECT_STREQ(c.modem_init, "ATZ");  // the text fields came back too
    }
}

TEST(shell_parameters, the_temperature_unit_is_applied_or_saved) {
    testing::test_pc t([](pc_config& c) { c.video = adapter_kind::cga; });
    // Setup column, fourth entry; Fahrenheit (field 1), then Save (field 4).
    std::string s = std::string(start) + "key Right Right Down Down Down Enter\nwait 1s\n"
                    "key Down Space Tab Tab Tab Enter\nwait 1s\n";
    ASSERT_EQ(t.run(s), 0) << t.failure() << t.pc().screen_text();
    EXPECT_EQ(stored(t).temp_unit, 'F');
}

}  // namespace
}  // namespace pc
