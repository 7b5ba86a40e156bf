// The on-line session with gwlog resident: suspended for the session, which
// uses the resident's port, reactivated on every way out; a resident that
// stays busy is left alone; no session through the modem while it is there.
#include <gtest/gtest.h>

#include <cstring>

#include "pc/crt/stdio.h"
#include "tests/shell/session_fixture.h"

namespace pc {
namespace {

using namespace session_testing;

// Rewrites GRIDWARD.CNF from inside the PC (gwlog has read its own copy by then).
void add_cnf_writer(testing::test_pc& t, const std::function<void(cnf_record&)>& tweak) {
    t.add_program("NEWCNF", [tweak](int, char**) {
        cnf_record cnf;
        cnf_set_defaults(cnf);
        tweak(cnf);
        uint8_t bytes[cnf_file_size];
        cnf_encode(cnf, bytes);
        crt::FILE* f = crt::fopen("C:\\GRIDWARD\\GRIDWARD.CNF", "wb");
        if (!f) return 1;
        crt::fwrite(bytes, 1, sizeof bytes, f);
        crt::fclose(f);
        return 0;
    });
}

// Machine seconds at which gwlog sent its poll.
std::vector<double> polls_of(const line_watch& w) {
    std::vector<double> at;
    std::string s = w.sent_text();
    for (size_t i = s.find("F\rD 16\r"); i != std::string::npos; i = s.find("F\rD 16\r", i + 1))
        at.push_back(w.sent[i].at);
    return at;
}

TEST(shell_session_resident, suspended_for_the_session_on_its_port_and_reactivated_on_every_way_out) {
    struct row {
        const char* what;
        const char* before;  // scenario lines before the session opens
        const char* way_out;
        const char* last;  // gridward's last bytes on the line
        bool saved;
    };
    const row rows[] = {
        {"leave", "", "wait 8s\ntype \"F\\r\"\nwait 8s\nkey Esc\nwait-screen \"Save the session\" 5s\nkey Tab Tab Enter\n",
         "F\rPW\r", false},
        {"save", "", "wait 8s\ntype \"F\\r\"\nwait 8s\nkey Esc\nwait-screen \"Save the session\" 5s\nkey Enter\n",
         "F\rPW\r", true},
        {"unknown UPS", "ups cable off\n", "wait-screen \"Unknown UPS.\" 20s\nups cable on\n", "E1\r", false},
    };
    for (const row& r : rows) {
        testing::test_pc t([](pc_config& c) { c.video = adapter_kind::cga; });
        write_cnf(t);
        // gridward's own configuration names COM2, which this PC does not have:
        // only the resident's port can work.
        add_cnf_writer(t, [](cnf_record& c) {
            c.com1 = 0;
            c.com2 = 1;
        });
        line_watch com1;
        com1.attach(t.pc().m);
        std::string s = std::string(install_gwlog) + "type \"newcnf\\r\"\nwait-prompt\n" + start_gridward + r.before +
                        open_session + "wait-screen \"GridWard TSR suspended!\" 5s\n" + r.way_out +
                        "wait-screen \"GridWard TSR reactivated!\" 30s\nwait 25s\n";
        ASSERT_EQ(t.run(s), 0) << r.what << ": " << t.failure() << t.pc().screen_text();
        // The session's bytes: from the wake-up gridward sent to its last one.
        std::string sent = com1.sent_text();
        size_t wake = sent.find("\x08\x03\rPW5173\rPR 79 1\rPW\r", 40);  // gwlog's own start-up comes first
        ASSERT_NE(wake, std::string::npos) << r.what;
        size_t end = sent.find(r.last, wake + 10);
        ASSERT_NE(end, std::string::npos) << r.what;
        double from = com1.sent[wake].at, to = com1.sent[end + std::strlen(r.last) - 1].at;
        std::vector<double> polls = polls_of(com1);
        ASSERT_FALSE(polls.empty());
        int during = 0, after = 0;
        for (double p : polls) {
            if (p >= from && p <= to) ++during;
            if (p > to) ++after;
        }
        EXPECT_EQ(during, 0) << r.what << ": no poll while suspended";
        if (r.last[0] == 'F') {
            EXPECT_GT(to - from, 10.0) << r.what << ": the session outlasted a poll period";
        }
        EXPECT_GE(after, 1) << r.what << ": polling resumes";
        EXPECT_EQ(t.exists("GRIDWARD/SESSION.TXT"), r.saved) << r.what;
        EXPECT_EQ(t.pc().screen_text().find("COM2 not found."), std::string::npos);
    }
}

TEST(shell_session_resident, a_resident_busy_past_547_ticks_is_left_running) {
    testing::test_pc t([](pc_config& c) { c.video = adapter_kind::cga; });
    write_cnf(t);
    line_watch com1;
    com1.attach(t.pc().m);
    // Forty pauses of two seconds: the shutdown's typing keeps the resident busy
    // for 1440 ticks.
    std::string pauses;
    for (int i = 0; i < 40; ++i) pauses += "^@";
    std::string s = std::string(install_gwlog) + "type \"gwmacro /" + pauses + "\\r\"\nwait-prompt\n" + start_gridward +
                    "ups mains off\nups runtime 3\nwait 40s\n" + open_session +
                    "wait-screen \"Please wait...\" 5s\nwait 25s\nexpect-screen \"Please wait...\"\n"
                    "wait-screen \"Unable to suspend TSR.\" 10s\nwait 5s\nexpect-no-screen \"reactivated\"\n";
    size_t before = 0;
    ASSERT_EQ(t.run(s), 0) << t.failure() << t.pc().screen_text();
    std::string sent = com1.sent_text();
    ASSERT_NE(sent.find("OFF 120 A\rPW\r"), std::string::npos) << "the shutdown was under way";
    // Nothing of gridward's reached the line: the port was never opened.
    before = sent.find("\x08\x03\r", 10);
    EXPECT_EQ(before, std::string::npos);
    EXPECT_NE(t.read_file("GRIDWARD/PWR_LOG.TXT").find("Shutdown Activated."), std::string::npos);
}

TEST(shell_session_resident, no_session_through_the_modem_while_the_resident_is_there) {
    testing::test_pc t([](pc_config& c) { c.video = adapter_kind::cga; });
    write_cnf(t);
    add_cnf_writer(t, [](cnf_record& c) {
        c.link_direct = 0;
        c.link_modem = 1;
        std::strcpy(c.phone_number, "5551234");
    });
    line_watch com1;
    com1.attach(t.pc().m);
    std::string s = std::string(install_gwlog) + "type \"newcnf\\r\"\nwait-prompt\n" + start_gridward + open_session +
                    "wait-screen \"Can't communicate via modem while\" 5s\nexpect-screen \"GridWard TSR is active.\"\n"
                    "wait 1500ms\nexpect-screen \"GridWard TSR is active.\"\nwait 1700ms\n"
                    "expect-no-screen \"GridWard TSR is active.\"\nexpect-no-screen \"suspended\"\n";
    ASSERT_EQ(t.run(s), 0) << t.failure() << t.pc().screen_text();
    EXPECT_EQ(com1.sent_text().find("ATE0"), std::string::npos);
}

}  // namespace
}  // namespace pc
