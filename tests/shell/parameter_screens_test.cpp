// The parameter screens: bound to the record, kept, saved or thrown away.
#include <sys/stat.h>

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

const char parameters_start[] = "wait-prompt\ntype \"gridward\\r\"\nwait-screen \"Analyse GW_DAT.TXT\" 30s\nwait 6s\n";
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
        std::string s = std::string(parameters_start) + open_comm + r.edit +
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

// Esc (and Cancel) leave the record in memory as it was before the form came:
// a Save on another form afterwards writes only that form's own change.
TEST(shell_parameters, escape_on_every_form_puts_the_record_back_for_the_next_save) {
    struct row {
        const char* form;  // from the menu's "Communication" entry to the form, editing it and leaving
        const char* back;  // from the form's entry back to "Communication"
    };
    const row rows[] = {
        // COM2, a character on the modem string, Esc.
        {"key Enter\nwait-screen \"Communication parameters\" 5s\n"
         "key Down Space Tab Tab Tab Tab Tab Tab Tab\ntype \"X\"\nkey Esc\n",
         ""},
        // -7 over the hours, the runtime shutdown unticked, Esc.
        {"key Down Enter\nwait-screen \"Resident monitor parameters\" 5s\n"
         "type \"-7\"\nexpect-screen \"[    -7]\"\nkey Tab Space Esc\n",
         "key Up\n"},
        // The same left with Cancel.
        {"key Down Enter\nwait-screen \"Resident monitor parameters\" 5s\n"
         "type \"7\"\nkey Tab Space Tab Tab Tab Tab Tab Enter\n",
         "key Up\n"},
        // Fahrenheit, Esc.
        {"key Down Down Down Enter\nwait-screen \"Temperature unit\" 5s\nkey Down Space Esc\n", "key Up Up Up\n"},
    };
    for (const row& r : rows) {
        testing::test_pc t([](pc_config& c) { c.video = adapter_kind::cga; });
        ::mkdir(t.host("GRIDWARD").c_str(), 0755);
        cnf_record before;
        cnf_set_defaults(before);
        before.monitor_hours = 5;
        uint8_t bytes[cnf_file_size];
        cnf_encode(before, bytes);
        t.write_file("GRIDWARD/GRIDWARD.CNF", std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
        // The communication form is opened and left first, so it is bound and
        // its Save at the end writes the record in memory without reading it again.
        std::string s = std::string(parameters_start) + open_comm + "key Esc\nwait 1s\n" + r.form +
                        "wait 1s\nexpect-no-screen \"Communication parameters\"\n"
                        "expect-no-screen \"Resident monitor parameters\"\nexpect-no-screen \"Celsius\"\n" + r.back +
                        // COM3 (so the Save shows), then Save.
                        "key Enter\nwait-screen \"Communication parameters\" 5s\n"
                        "key Down Down Space Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Enter\nwait 1s\n";
        ASSERT_EQ(t.run(s), 0) << r.form << ": " << t.failure() << t.pc().screen_text();
        cnf_record want = before;
        want.com1 = 0;
        want.com3 = 1;
        uint8_t want_bytes[cnf_file_size];
        cnf_encode(want, want_bytes);
        EXPECT_EQ(t.read_file("GRIDWARD/GRIDWARD.CNF"), std::string(reinterpret_cast<char*>(want_bytes), sizeof want_bytes))
            << r.form;
        EXPECT_EQ(stored(t).monitor_hours, 5) << r.form;
        EXPECT_EQ(stored(t).shutdown_on_runtime, 1) << r.form;
    }
}

TEST(shell_parameters, the_temperature_unit_is_applied_or_saved) {
    testing::test_pc t([](pc_config& c) { c.video = adapter_kind::cga; });
    // Setup column, fourth entry; Fahrenheit (field 1), then Save (field 4).
    std::string s = std::string(parameters_start) + "key Right Right Down Down Down Enter\nwait 1s\n"
                    "key Down Space Tab Tab Tab Enter\nwait 1s\n";
    ASSERT_EQ(t.run(s), 0) << t.failure() << t.pc().screen_text();
    EXPECT_EQ(stored(t).temp_unit, 'F');
}

TEST(shell_parameters, the_tsr_numbers_show_all_they_hold_and_a_typed_number_replaces_the_old_one) {
    testing::test_pc t([](pc_config& c) { c.video = adapter_kind::cga; });
    ::mkdir(t.host("GRIDWARD").c_str(), 0755);
    cnf_record c;
    cnf_set_defaults(c);
    c.monitor_hours = 12345;
    c.runtime_threshold = -32768;
    uint8_t bytes[cnf_file_size];
    cnf_encode(c, bytes);
    t.write_file("GRIDWARD/GRIDWARD.CNF", std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
    std::string s = std::string(parameters_start) + "key Right Right Down Enter\nwait-screen \"Resident monitor parameters\" 5s\n"
                    "expect-screen \"[ 12345]\"\nexpect-screen \"[-32768]\"\n"
                    // The cursor is on the hours: the digits replace them; then Save.
                    "type \"12\"\nexpect-screen \"[    12]\"\nkey Tab Tab Tab Tab Tab Tab Tab Enter\nwait 1s\n";
    ASSERT_EQ(t.run(s), 0) << t.failure() << t.pc().screen_text();
    EXPECT_EQ(stored(t).monitor_hours, 12);
    EXPECT_EQ(stored(t).runtime_threshold, -32768);
}

TEST(shell_parameters, help_on_the_communication_form_says_applied_settings_are_lost_on_a_reread) {
    testing::test_pc t([](pc_config& c) { c.video = adapter_kind::cga; });
    std::string s = std::string(parameters_start) + open_comm + "key F1\nwait 1s\nkey PgDn PgDn\nwait 1s\n";
    ASSERT_EQ(t.run(s), 0) << t.failure() << t.pc().screen_text();
    std::string screen = t.pc().screen_text();
    EXPECT_NE(screen.find("lost"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("until GridWard ends"), std::string::npos) << screen;
}

// Left and Right move along a form's row of buttons on every form.
TEST(shell_parameters, left_and_right_move_between_the_buttons_of_every_form) {
    struct row {
        const char* open;   // from the menu to the form
        const char* keys;   // on the form, ending it
        const char* shows;  // what shows after the keys
    };
    const row rows[] = {
        // Temperature: Fahrenheit, Tab to Cancel, Right Right to Save.
        {"key Right Right Down Down Down Enter\nwait-screen \"Temperature unit\" 5s\n", "key Down Space Tab Right Right Enter",
         ""},
        // Macro: Tab Tab to Leave, Right Right to Save, without a name.
        {"key Right Right Down Down Enter\nwait-screen \"Shutdown macro\" 5s\n", "key Tab Tab Right Right Enter",
         "File name required."},
    };
    for (const row& r : rows) {
        testing::test_pc t([](pc_config& c) { c.video = adapter_kind::cga; });
        std::string s = std::string(parameters_start) + r.open + r.keys + "\n" +
                        (*r.shows ? std::string("wait-screen \"") + r.shows + "\" 5s\n" : "wait 1s\n");
        ASSERT_EQ(t.run(s), 0) << r.keys << ": " << t.failure() << t.pc().screen_text();
        if (!*r.shows) {
            EXPECT_EQ(stored(t).temp_unit, 'F');
        }
    }
}

}  // namespace
}  // namespace pc
