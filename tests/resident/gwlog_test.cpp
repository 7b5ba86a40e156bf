// gwlog on the PC against the simulated UPS on COM1, in machine time.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/cnf_record.h"
#include "common/tsr_control.h"
#include "pc/crt/crt.h"
#include "pc/crt/stdio.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

// What the PC sent on COM1, from the trace.
struct gwlog_line_watch {
    // Unescaped bytes in the order they were sent. boot() attaches the same watch again without
    // emptying it, so a test that boots once per row finds the bytes of all its rows so far in
    // here.
    std::string sent;
    int bells = 0;
    std::vector<double> polls;  // machine seconds at which a poll command went out
    void attach(machine& m) {
        // Assigned, not added: this takes the place of a listener set before. The lambda holds
        // `this`, so the watch has to stay where it is while the machine runs. Bells are counted
        // ahead of the COM1 test, because that test returns early on lines that are not COM1
        // output.
        m.log.listener = [this](const std::string& line) {
            if (line.find(" BEL") != std::string::npos) ++bells;
            size_t at = line.find(" COM1> \"");
            if (at == std::string::npos) return;
            // The quotes are part of the pattern, so this counts only a trace line whose whole
            // text is the command. A trace line starts with its machine time in seconds, which is
            // what stod reads; it stops at the first character that is not part of the number.
            if (line.find("\"F\\rD 16\\r\"") != std::string::npos) polls.push_back(std::stod(line));
            // The marker is 8 characters long, its opening quote included, and the closing quote
            // ends the line. With at = 10 in a line of 25 characters, substr(18, 6) takes
            // positions 18 to 23 and leaves the quote at 24 out.
            sent += c_unescape(std::string_view(line).substr(at + 8, line.size() - at - 9));
        };
    }
};

// Each test boots a PC, adds its own programs and files to it, runs a scenario, and then reads the
// results from the screen, the PC's files and the COM1 bytes. Programs and files belong to the PC
// in `t`, so they have to be added after boot().
struct gwlog_fixture : ::testing::Test {
    std::unique_ptr<testing::test_pc> t;
    gwlog_line_watch com1;

    // May be called again within a test: the new PC takes the place of the old one, with its files
    // and programs. `tweak` changes the default settings before they are written, `pc_tweak` goes
    // to the PC's constructor, and with_cnf = false leaves the settings file out.
    void boot(std::function<void(cnf_record&)> tweak = {}, std::function<void(pc_config&)> pc_tweak = {},
              bool with_cnf = true) {
        t = std::make_unique<testing::test_pc>(pc_tweak);
        ::mkdir(t->host("GRIDWARD").c_str(), 0755);
        if (with_cnf) {
            cnf_record cnf;
            cnf_set_defaults(cnf);
            if (tweak) tweak(cnf);
            uint8_t bytes[cnf_file_size];
            cnf_encode(cnf, bytes);
            // The length is passed because the encoded settings are binary: without it, the string
            // would end at the first zero byte.
            t->write_file("GRIDWARD/GRIDWARD.CNF", std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
        }
        // The listener belongs to the machine just made, so it is attached at each boot, and
        // before any scenario runs, so that gwlog's start-up exchange is caught too.
        com1.attach(t->pc().m);
    }
    int run(const std::string& scenario) { return t->run(scenario); }
    std::string screen() { return t->pc().screen_text(); }
    std::string log() { return t->read_file("GRIDWARD/PWR_LOG.TXT"); }
    // Only the low byte holds the program's own exit code; DOS uses the high byte to report how
    // the program ended, which differs for one that stays resident.
    int exit_code() { return t->pc().k.last_exit_code() & 0xFF; }
    // The search goes on one character after the start of a match, so matches may overlap: "aa" is
    // counted twice in "aaa".
    static size_t count(const std::string& s, const std::string& what) {
        size_t n = 0;
        for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
        return n;
    }
};

// Scenario lines that start gwlog and wait for the prompt to come back. Being a character array,
// it has to be joined to a std::string; two literals cannot be added.
const char install[] = "wait-prompt\ntype \"gwlog\\r\"\nwait-prompt 30s\n";

// Both data files are there beforehand, so the renaming has to get past a GW_DAT.SAV that already
// exists.
TEST_F(gwlog_fixture, installs_with_its_lines_and_greets_the_ups) {
    boot([](cnf_record& c) { c.monitor_hours = 24; });
    t->write_file("GRIDWARD/GW_DAT.TXT", "old data");
    t->write_file("GRIDWARD/GW_DAT.SAV", "older data");
    ASSERT_EQ(run(std::string(install)), 0) << t->failure();
    for (const char* line : {"Monitoring UPS on COM1.", "Monitoring time is 24 hours.",
                             "Log file:  C:\\GRIDWARD\\PWR_LOG.TXT", "Data file: C:\\GRIDWARD\\GW_DAT.TXT"})
        EXPECT_NE(screen().find(line), std::string::npos) << line;
    EXPECT_EQ(exit_code(), 0);
    // The greeting is 3 + 7 + 8 + 3 = 21 characters: the two control characters with their return,
    // then the three commands.
    EXPECT_EQ(com1.sent.substr(0, 21), "\x08\x03\rPW5173\rPR 79 1\rPW\r");
    EXPECT_NE(com1.sent.find("F\rD 16\rPW5173\rPR 10 1224\rPR 0 0000\rPW\r"), std::string::npos) << com1.sent;
    // The old data log became GW_DAT.SAV; the new one starts with its header.
    EXPECT_EQ(t->read_file("GRIDWARD/GW_DAT.SAV"), "old data");
    std::string data = t->read_file("GRIDWARD/GW_DAT.TXT");
    ASSERT_GE(data.size(), 4u);
    // The last two header bytes are the monitoring hours, low byte first: 24 is 0x0018, hence 18
    // 00.
    EXPECT_EQ(data.substr(0, 4), std::string("\x1A\x01\x18\x00", 4));
    // A log line is 23 characters of date, time and comma, 31 of text padded with spaces, and the
    // line end: 23 + 31 + 2 = 56. The last digit of the seconds, at position 20, is left out of
    // the comparisons below because it depends on how long the start took.
    EXPECT_EQ(log().size(), 56u);
    EXPECT_EQ(log().substr(0, 20), "12/24/2026 - 00:00:0");  // seconds into the machine's day
    EXPECT_EQ(log().substr(21, 2), ", ");
    EXPECT_EQ(log().substr(23), "GridWard Started.              \r\n");
}

TEST_F(gwlog_fixture, a_second_start_says_already_resident_and_nothing_more) {
    boot();
    // The screen is cleared first, because the first start left its own "Release" line there and
    // the check that the second start prints none would fail on it.
    ASSERT_EQ(run(std::string(install) + "type \"cls\\r\"\nwait-prompt\ntype \"gwlog\\r\"\nwait-prompt\n" +
                  "expect-screen \"ZOLVAN GridWard is already resident.\"\nexpect-no-screen \"Release\"\n"),
              0)
        << t->failure();
    EXPECT_EQ(exit_code(), 1);
}

TEST_F(gwlog_fixture, the_unload_switch_removes_the_resident_copy) {
    boot();
    far_ptr before[4];
    t->add_program("VECTORS", [&](int, char**) {
        // The timer tick (1C), DOS idle (28), multiplex (2F) and disk (13) vectors, read by a
        // program that runs before gwlog starts. After the unload all four have to hold these
        // values again.
        for (int i = 0; i < 4; ++i) before[i] = t->pc().m.get_vector(uint8_t("\x1C\x28\x2F\x13"[i]));
        return 0;
    });
    // The 20 s wait lets about two poll periods go by, so the copy that is removed has already
    // been at work.
    ASSERT_EQ(run("wait-prompt\ntype \"vectors\\r\"\nwait-prompt\ntype \"gwlog\\r\"\nwait-prompt 30s\nwait 20s\n"
                  "type \"gwlog /unload\\r\"\nwait-prompt\nexpect-screen \"ZOLVAN GridWard freed from memory.\"\n"),
              0)
        << t->failure();
    EXPECT_EQ(exit_code(), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(t->pc().m.get_vector(uint8_t("\x1C\x28\x2F\x13"[i])), before[i]) << i;
    EXPECT_NE(log().find("GridWard Terminated."), std::string::npos);
    EXPECT_TRUE(t->pc().k.arena.valid());
}

TEST_F(gwlog_fixture, switches_and_arguments_without_and_with_a_resident_copy) {
    struct row {
        bool resident_first;
        const char* line;
        const char* message;
        int status;
    };
    // An unload switch with nothing resident gives the usage text, an unknown switch with a
    // resident copy gives the usual refusal, and the switch works in upper case too.
    const row rows[] = {
        {false, "gwlog /u", "Usage: GWLOG", 1},
        {true, "gwlog /x", "ZOLVAN GridWard is already resident.", 1},
        {true, "gwlog /U", "ZOLVAN GridWard freed from memory.", 0},
    };
    for (const row& r : rows) {
        boot();
        std::string s = r.resident_first ? std::string(install) : std::string("wait-prompt\n");
        s += std::string("type \"") + r.line + "\\r\"\nwait-prompt 30s\nexpect-screen \"" + r.message + "\"\n";
        ASSERT_EQ(run(s), 0) << r.line << ": " << t->failure();
        EXPECT_EQ(exit_code(), r.status) << r.line;
        if (!r.resident_first) {
            EXPECT_NE(screen().find("Release 1.0"), std::string::npos);
        }
    }
}

TEST_F(gwlog_fixture, start_up_failures_each_have_their_message) {
    struct row {
        // An empty function means no change: boot() tests it before calling it.
        std::function<void(cnf_record&)> cnf;
        std::function<void(pc_config&)> pc;
        bool with_cnf;
        // These lines come ahead of the first wait-prompt, so the cable or the UPS type is already
        // changed when gwlog sends its first command.
        const char* before;  // scenario lines before gwlog starts
        const char* message;
    };
    const row rows[] = {
        {{}, {}, false, "", "Configuration file missing:"},
        {[](cnf_record& c) { c.com4 = 2; }, {}, true, "", "Invalid serial port number."},
        {[](cnf_record& c) {
             c.com1 = 0;
             c.com2 = 1;
         },
         {}, true, "", "COM2 not found."},
        {{}, {}, true, "ups cable off\n", "No response from Zolvan TORVALE UPS."},
        {{}, {}, true, "ups type 1\n", "Not a Zolvan TORVALE UPS."},
    };
    for (const row& r : rows) {
        boot(r.cnf, r.pc, r.with_cnf);
        std::string s = std::string(r.before) + "wait-prompt\ntype \"gwlog\\r\"\nwait-prompt 30s\nexpect-screen \"" +
                        r.message + "\"\n";
        ASSERT_EQ(run(s), 0) << r.message << ": " << t->failure();
        EXPECT_EQ(exit_code(), 1) << r.message;
        // Nothing stays behind: a second try finds no resident copy.
        EXPECT_EQ(screen().find("already resident"), std::string::npos);
    }
}

TEST_F(gwlog_fixture, a_ups_whose_d16_answer_has_no_percent_is_polled_with_d22) {
    boot();
    ASSERT_EQ(run(std::string("ups d16 off\n") + install + "wait 15s\n"), 0) << t->failure();
    EXPECT_GE(count(com1.sent, "F\rD 22\r"), 2u) << com1.sent;
    // "F\r" then "D 16\r" once, at start-up, when the choice is made.
    EXPECT_EQ(count(com1.sent, "F\rD 16\r"), 1u);
}

TEST_F(gwlog_fixture, records_follow_the_monitoring_time_and_nothing_is_logged_on_mains) {
    boot([](cnf_record& c) { c.monitor_hours = 2; });
    // A record in the first cycle, then one every 2 periods (20 s).
    ASSERT_EQ(run(std::string(install) + "wait 65s\n"), 0) << t->failure();
    std::string data = t->read_file("GRIDWARD/GW_DAT.TXT");
    // After the 4-byte header the file holds records of 41 bytes, so a remainder would mean a
    // record written only in part.
    EXPECT_EQ((data.size() - 4) % 41, 0u);
    EXPECT_EQ((data.size() - 4) / 41, 4u);  // at about 0.6 s, 20.6, 40.6 and 60.6 s
    EXPECT_EQ(count(log(), "\r\n"), 1u);   // only "GridWard Started."
}

TEST_F(gwlog_fixture, the_inverter_events_are_logged_on_a_change_with_their_bells) {
    boot();
    ASSERT_EQ(run(std::string(install) + "wait 12s\nups mains off\nwait 25s\nups mains on\nwait 15s\n"), 0)
        << t->failure();
    // The 25 s without mains span more than two 10 s periods, so a count of one shows that the
    // event is written when the state changes and not at each evaluation.
    EXPECT_EQ(count(log(), "Inverter On."), 1u);
    EXPECT_EQ(count(log(), "Inverter Off."), 1u);
    EXPECT_EQ(com1.bells, 3 + 1);
}

TEST_F(gwlog_fixture, alarm_words_are_logged_as_events) {
    struct row {
        const char* word;
        bool temperature_shutdown;
        std::vector<std::string> expected;
        bool shutdown;
    };
    // The word is set before gwlog starts, so the first evaluation already sees it. 0012 and 00AB
    // show that the event text carries the low byte as two lower-case hex digits; 8000 shows that
    // the temperature alarm leads to a shutdown only with the setting on.
    const row rows[] = {
        {"0012", true, {"Miscellaneous Alarm (ASR2 = 12)"}, false},
        {"00AB", true, {"Miscellaneous Alarm (ASR2 = ab)"}, false},
        {"8000", false, {"High Ambient Temp."}, false},
        {"8000", true, {"High Ambient Temp.", "Shutdown Activated."}, true},
    };
    for (const row& r : rows) {
        boot([&](cnf_record& c) { c.shutdown_on_temperature = r.temperature_shutdown; });
        ASSERT_EQ(run(std::string("ups alarm ") + r.word + "\n" + install + "wait 60s\n"), 0) << t->failure();
        for (const std::string& e : r.expected) EXPECT_NE(log().find(e), std::string::npos) << r.word << " " << e;
        EXPECT_EQ(log().find("Shutdown Activated.") != std::string::npos, r.shutdown) << r.word;
        if (std::string(r.word) == "8000" && !r.temperature_shutdown) {
            // A minute holds about six evaluations 10 s apart; five leaves room for where the
            // first one falls.
            EXPECT_GE(count(log(), "High Ambient Temp."), 5u);  // logged at every evaluation
        }
    }
}

TEST_F(gwlog_fixture, a_pulled_cable_shows_the_message_on_the_fourth_failure_then_once_a_period) {
    boot();
    ASSERT_EQ(run(std::string(install) + "wait 12s\nups cable off\n"
                  "wait-screen \"Zolvan GridWard: error communicating with TORVALE UPS!\" 40s\nwait 25s\n"),
              0)
        << t->failure();
    EXPECT_GE(count(log(), "Communications Retry."), 2u);
    // Polls go out a period (182 ticks) apart until the cable goes. Then the first
    // failure is silent, and three retries follow, each 54 + 10 ticks after the
    // poll before; the fourth failure shows the message, and polling goes back to
    // the period's grid.
    std::vector<double> ticks;
    // Trace times are seconds, while gwlog counts timer ticks, of which there are 1193182 / 65536
    // = 18.2 a second. A 10 s gap thus comes out as about 182.
    for (double p : com1.polls) ticks.push_back(p * 1193182.0 / 65536.0);
    // Looks for the first gap of 64 ticks, which ends at the first retry; the step back below then
    // gives the poll that failed. If no such gap exists, `first` ends at the last poll and the
    // assertion stops the test before the indexes run past the end.
    size_t first = 1;
    while (first < ticks.size() && std::abs(ticks[first] - ticks[first - 1] - 64) > 1) ++first;
    --first;  // the first poll that failed
    ASSERT_LT(first + 5, ticks.size());
    for (size_t i = first + 1; i <= first + 3; ++i) EXPECT_NEAR(ticks[i] - ticks[i - 1], 64, 1.0) << i;
    // The third retry goes out 3 * 64 = 192 ticks after the first failure. That is already past
    // the grid mark at 182, so the next poll waits for the one at 364.
    EXPECT_NEAR(ticks[first + 4] - ticks[first], 2 * 182, 1.0);
    EXPECT_NEAR(ticks[first + 5] - ticks[first + 4], 182, 1.0);
}

TEST_F(gwlog_fixture, the_shutdown_sends_off_and_types_the_macro_into_the_prompt) {
    // off_delay 9 is bounded to threshold - 2 = 2 minutes: OFF 120 with option A.
    boot([](cnf_record& c) {
        c.runtime_threshold = 4;
        c.off_delay = 9;
    });
    // The four backslashes are two in the scenario and one at the prompt; ^[ and ^M stand for
    // Escape and Enter. A runtime of 4 equals the threshold, which is enough for the shutdown. If
    // the typed EXIT did not end the PC within five minutes, the scenario would reach "quit 9",
    // which the zero status below rules out.
    int status = run(std::string(install) + "type \"gwmacro /^[^[\\\\SEXIT^M\\r\"\nwait-prompt\n"
                     "expect-screen \"* Shutdown macro installed *\"\nups runtime 4\nups mains off\nwait 5m\n"
                     "quit 9\n");
    EXPECT_EQ(status, 0) << t->failure();  // EXIT typed at the prompt ended the PC
    EXPECT_NE(com1.sent.find("PW853\rOFF 120 A\rPW\r"), std::string::npos) << com1.sent;
    EXPECT_NE(log().find("Shutdown Activated."), std::string::npos);
}

TEST_F(gwlog_fixture, a_ups_below_zero_degrees_is_monitored_and_shut_down_as_any_other) {
    // The UPS writes -5 degrees as "-005", and sums the sign with the frame's digit
    // rule: gwlog installs, polls without a retry, records the field as it came,
    // and a mains failure gives "Inverter On." and the shutdown.
    struct row {
        const char* before;  // the temperature when gwlog starts
        const char* after;   // from a minute on
    };
    // Below zero throughout, falling below zero while gwlog is resident, and rising above it.
    for (row r : {row{"-5", "-5"}, row{"20", "-5"}, row{"-5", "3"}}) {
        boot([](cnf_record& c) {
            c.monitor_hours = 2;
            c.runtime_threshold = 4;
        });
        std::string what = std::string(r.before) + " then " + r.after;
        ASSERT_EQ(run(std::string("ups temperature ") + r.before + "\n" + install +
                      "expect-no-screen \"Not a Zolvan TORVALE UPS.\"\nexpect-screen \"Monitoring UPS on COM1.\"\n"
                      "wait 1m\nups temperature " + r.after + "\nwait 1m\nups runtime 4\nups mains off\nwait 2m\n"),
                  0)
            << what << ": " << t->failure() << screen();
        EXPECT_EQ(exit_code(), 0) << what;
        std::string l = log();
        EXPECT_EQ(count(l, "Communications Retry."), 0u) << what << "\n" << l;
        EXPECT_NE(screen().find("UPS will shutdown in less than"), std::string::npos) << what << screen();
        size_t on = l.find("Inverter On."), off = l.find("Shutdown Activated.");
        ASSERT_NE(on, std::string::npos) << what << "\n" << l;
        ASSERT_NE(off, std::string::npos) << what << "\n" << l;
        EXPECT_LT(on, off) << what;
        EXPECT_NE(com1.sent.find("PW853\rOFF 120 A\rPW\r"), std::string::npos) << what;
        // Every record holds the temperature field as the frame carried it.
        std::string data = t->read_file("GRIDWARD/GW_DAT.TXT");
        ASSERT_EQ((data.size() - 4) % 41, 0u) << what;
        // With 2 hours of monitoring a record is due every 20 s, so the two minutes on mains alone
        // give at least six.
        ASSERT_GE((data.size() - 4) / 41, 6u) << what;
        // Four characters either way, the sign taking the place of the first digit: 20 gives
        // "0020" and -5 gives "-005".
        auto field = [](int celsius) {
            char f[8];
            std::snprintf(f, sizeof f, celsius < 0 ? "-%03d" : "%04d", celsius < 0 ? -celsius : celsius);
            return std::string(f);
        };
        // The temperature is 4 characters at offset 34 of a record. With six records the file has
        // 4 + 6 * 41 = 250 bytes, so the last record starts at 209 and its temperature at 243. The
        // temperature was changed a minute or more before the end, so the last record shows the
        // new one.
        std::string first = data.substr(4 + 34, 4), last = data.substr(data.size() - 41 + 34, 4);
        EXPECT_EQ(first, field(std::atoi(r.before))) << what;
        EXPECT_EQ(last, field(std::atoi(r.after))) << what;
    }
}

// Between COM1 and the simulated UPS: the alarm word of every status frame
// becomes `word`, which sums as the "0000" it replaces. A frame no UPS sends,
// but one whose every character a frame may hold.
struct alarm_word_rewrite : devices::line_backend, devices::line_port {
    // Not owned: the UPS has to outlive this object. What the PC sends and the control lines go
    // through to it unchanged; only the bytes on their way to the PC are looked at.
    devices::line_backend& ups;
    // `word` needs at least four characters, as its positions 0 to 3 are read. `recent` holds the
    // last four bytes seen outside a frame.
    std::string word, recent;
    int at = -1;  // position in the frame of the character coming
    alarm_word_rewrite(devices::line_backend& u, std::string w) : ups(u), word(std::move(w)) {}
    void transmit(uint8_t byte, const devices::line_format& f) override { ups.transmit(byte, f); }
    void set_control(bool dtr, bool rts) override { ups.set_control(dtr, rts); }
    void format_changed(const devices::line_format& f) override { ups.format_changed(f); }
    std::string describe() const override { return "alarm word rewrite"; }
    void receive(uint8_t byte, const devices::line_format& f) override {
        // Inside a frame `at` runs from 0 to 79. Characters 20 to 23 are replaced one for one, so
        // the frame keeps its length, and after the 80th character the search for the next start
        // begins again.
        if (at >= 0) {
            if (at >= 20 && at < 24) byte = uint8_t(word[size_t(at - 20)]);
            if (++at == 80) at = -1;
        } else {
            // Keeps the last four bytes: with four held, adding one makes five and substr(1) drops
            // the oldest. `recent` stands still during a frame, and the first byte after it pushes
            // the old "F" out, so one start marker cannot open two frames.
            recent = (recent + char(byte)).substr(recent.size() >= 3 ? recent.size() - 3 : 0);
            if (recent == "F\r\n ") at = 0;  // the frame starts with the next character
        }
        // Without a port the byte is dropped, but the position in the frame has moved on all the
        // same.
        if (port_) port_->receive(byte, f);
    }
    void set_modem_inputs(const devices::modem_inputs& in) override {
        if (port_) port_->set_modem_inputs(in);
    }
};

TEST_F(gwlog_fixture, a_sign_in_the_alarm_word_still_gives_whole_event_lines) {
    // "A0-0" passes the frame's tests; its low byte is written as two digits as
    // any other, and every line of the log stays 56 bytes long.
    boot([](cnf_record& c) { c.shutdown_on_temperature = 0; });
    // The UPS is looked up before the port is connected anew, because afterwards the rewrite is
    // what sits at the far end. Both directions have to be set: the port sends to the rewrite, and
    // the UPS answers to it.
    devices::line_backend* ups = t->pc().com.far_end_as<devices::line_backend>(0);
    ASSERT_NE(ups, nullptr);
    alarm_word_rewrite rewrite(*ups, "A0-0");
    t->pc().com.port(0)->connect(&rewrite);
    ups->attach(&rewrite);
    ASSERT_EQ(run(std::string(install) + "wait 30s\n"), 0) << t->failure() << screen();
    std::string l = log();
    // The miscellaneous alarm text with its two digits is exactly 31 characters, the full width of
    // the text field. One digit more would make the line longer and shift every line after it.
    ASSERT_EQ(l.size() % 56, 0u) << l;
    for (size_t at = 0; at < l.size(); at += 56) EXPECT_EQ(l.substr(at + 54, 2), "\r\n") << at << "\n" << l;
    // The 60 agrees with taking a character that is not a digit as c - 'A' + 10: '-' is then 45 -
    // 65 + 10 = -10, and -10 * 16 = -160, whose low byte is 0x60. The whole word then sums to 10 +
    // 0 - 10 + 0 = 0, as "0000" does.
    EXPECT_NE(l.find("Miscellaneous Alarm (ASR2 = 60)"), std::string::npos) << l;
    EXPECT_NE(l.find("High Ambient Temp."), std::string::npos) << l;
    // The rewrite is local to this test while the PC lives on in the fixture, so the port is given
    // the UPS back before the rewrite goes away.
    t->pc().com.port(0)->connect(ups);
}

}  // namespace
}  // namespace pc

namespace pc {
namespace {

TEST_F(gwlog_fixture, bounds_on_the_threshold_and_delay_show_in_the_off_command_and_warning) {
    struct row {
        int16_t threshold, delay, option_a;
        const char* off;
        std::string warning_end;
    };
    // A delay of 0 becomes one minute, so OFF 60 and the singular "minute."; a delay of 3 is just
    // within 5 - 2 and gives OFF 180. The runtime of 3 set below is under both thresholds.
    const row rows[] = {
        {10, 0, 0, "PW853\rOFF 60\rPW\r", std::string("minute.\0", 8)},
        {5, 3, 1, "PW853\rOFF 180 A\rPW\r", "minutes."},
    };
    for (const row& r : rows) {
        boot([&](cnf_record& c) {
            c.runtime_threshold = r.threshold;
            c.off_delay = r.delay;
            c.off_option_a = r.option_a;
        });
        ASSERT_EQ(run(std::string(install) + "ups runtime 3\nups mains off\nwait 60s\n"), 0) << t->failure();
        EXPECT_NE(com1.sent.find(r.off), std::string::npos) << r.off;
        std::string s = screen();
        // The text is cut at a zero character if it has one; "minutes." has none, so find gives
        // npos and the whole of it is taken. The rows thus look for "less than 1 minute." and
        // "less than 3 minutes.".
        std::string warning = ", UPS will shutdown in less than " + std::to_string(r.delay ? r.delay : 1) + " " +
                              r.warning_end.substr(0, r.warning_end.find('\0'));
        EXPECT_NE(s.find(warning), std::string::npos) << s;
        // The first evaluation on battery never starts the shutdown by runtime:
        // it comes a period after "Inverter On.".
        std::string l = log();
        size_t on = l.find("Inverter On."), off = l.find("Shutdown Activated.");
        ASSERT_NE(on, std::string::npos);
        ASSERT_NE(off, std::string::npos);
        // Goes back from the event to the start of its line, which is 0 for the first line of the
        // log, and reads the time after the 10 characters of date and " - ": hours at 13, minutes
        // at 16, seconds at 19. 00:01:25 gives 85.
        auto seconds_of = [&](size_t at) {
            size_t line = l.rfind("\r\n", at);
            line = line == std::string::npos ? 0 : line + 2;
            return std::stoi(l.substr(line + 13, 2)) * 3600 + std::stoi(l.substr(line + 16, 2)) * 60 +
                   std::stoi(l.substr(line + 19, 2));
        };
        // A period is 182 ticks, just under 10 s, and the log holds whole seconds, so two events a
        // period apart may differ by only 9.
        EXPECT_GE(seconds_of(off) - seconds_of(on), 9);
    }
}

TEST_F(gwlog_fixture, a_monitoring_time_below_two_hours_is_replaced_by_eight) {
    boot([](cnf_record& c) { c.monitor_hours = 1; });
    ASSERT_EQ(run(std::string(install) + "expect-screen \"Default used: total monitoring time is 8 hours.\"\n"),
              0)
        << t->failure();
    // The replacement value goes into the data file's header too, not just onto the screen.
    EXPECT_EQ(t->read_file("GRIDWARD/GW_DAT.TXT").substr(0, 4), std::string("\x1A\x01\x08\x00", 4));
}

TEST_F(gwlog_fixture, the_data_log_rotates_after_361_periodic_records) {
    boot([](cnf_record& c) { c.monitor_hours = 2; });
    // 361 records, one every 20 s after the first: a little over two hours.
    ASSERT_EQ(run(std::string(install) + "wait 2h\nwait 5m\n"), 0) << t->failure();
    // The 361st record comes 360 * 20 s = 7200 s after the first, so the two hours and five
    // minutes take in the rotation and leave some records for the new file. The old file ends at 4
    // + 361 * 41 = 14805 bytes.
    EXPECT_EQ(t->read_file("GRIDWARD/GW_DAT.SAV").size(), 4u + 361 * 41);
    std::string now = t->read_file("GRIDWARD/GW_DAT.TXT");
    EXPECT_EQ(now.substr(0, 4), std::string("\x1A\x01\x02\x00", 4));
    EXPECT_EQ((now.size() - 4) % 41, 0u);
}

// Macro keys typed by the shutdown, as the keyboard buffer sees them over time.
struct typed_key {
    // Keys found in the buffer together carry the same time, which is how the test puts them back
    // into batches.
    nanoseconds at;
    uint16_t key;
};

TEST_F(gwlog_fixture, the_macro_is_typed_in_batches_of_twelve_with_pauses) {
    struct row {
        const char* macro;
        std::vector<size_t> batches;  // keys per batch
        std::vector<int> gaps_ticks;   // between batches
    };
    // The first macro has 26 letters and 4 digits, 30 keys, so 12 + 12 + 6. In the second, ^@ is a
    // pause and not a key: it ends the batch after three keys and makes the gap 36 ticks, about 2
    // s.
    const row rows[] = {
        {"/abcdefghijklmnopqrstuvwxyz1234", {12, 12, 6}, {10, 10}},
        {"/abc^@def", {3, 3}, {36}},
    };
    for (const row& r : rows) {
        boot();
        std::vector<typed_key> typed;
        t->add_program("READER", [&](int, char**) {
            // Reads the buffer without taking keys: records each batch as it lands.
            uint16_t last_tail = 0;
            // Does not end by itself: the run is over when the scenario's 90 s have passed.
            for (;;) {
                uint16_t head = crt::peek(0x40, 0x1A), tail = crt::peek(0x40, 0x1C);
                // Takes the keys only when the head is at the start of the BIOS buffer, so they
                // lie in one run from 1E up to the tail. Twelve keys take 24 bytes and end at 36,
                // short of the buffer's end at 3E.
                if (tail != last_tail && head == 0x1E) {
                    for (uint16_t a = head; a != tail; a = uint16_t(a + 2))
                        typed.push_back({t->pc().m.now(), crt::peek(0x40, a)});
                    // Setting the tail back to the head empties the buffer, so the next batch
                    // starts at 1E again. last_tail is set to match, or the empty buffer would
                    // look like a change.
                    crt::poke(0x40, 0x1C, 0x1E);  // empty again, as if read
                    last_tail = 0x1E;
                }
                crt::relax();
            }
            return 0;
        });
        std::string s = std::string(install) + "type \"gwmacro " + r.macro +
                        "\\r\"\nwait-prompt\nups runtime 3\nups mains off\ntype \"reader\\r\"\nwait 90s\n";
        ASSERT_EQ(run(s), 0) << t->failure();
        // Group the keys into batches by their arrival time.
        std::vector<size_t> batches;
        std::vector<nanoseconds> starts;
        for (size_t i = 0; i < typed.size(); ++i) {
            if (i == 0 || typed[i].at != typed[i - 1].at) {
                batches.push_back(0);
                starts.push_back(typed[i].at);
            }
            ++batches.back();
        }
        // More batches than the row lists are expected, because the Enter that answers the warning
        // comes as one of its own.
        ASSERT_GE(batches.size(), r.batches.size()) << r.macro;
        // The last batch is the warning's Enter.
        EXPECT_EQ(std::vector<size_t>(batches.begin(), batches.begin() + long(r.batches.size())), r.batches) << r.macro;
        EXPECT_EQ(typed.back().key, 0x000D);
        for (size_t i = 0; i < r.gaps_ticks.size(); ++i) {
            // The times are nanoseconds, so this divides by ns_per_s as well; 10 ticks are about
            // 0.55 s.
            double ticks = double(starts[i + 1] - starts[i]) * 1193182.0 / 65536.0 / double(ns_per_s);
            // Counted in whole ticks from wherever in a tick the batch before was typed.
            EXPECT_GT(ticks, r.gaps_ticks[i] - 1) << r.macro << " gap " << i;
            EXPECT_LE(ticks, r.gaps_ticks[i] + 0.01) << r.macro << " gap " << i;
        }
    }
}

TEST_F(gwlog_fixture, the_control_interface_answers_a_test_caller) {
    boot();
    struct answers {
        uint16_t check_al = 0, check_dx = 0, check_cx = 0;
        // The 9s are values that the expected answers do not use, so a call that was not made
        // shows up in the checks.
        uint16_t suspend1 = 9, suspend2 = 9, port = 9;
        uint16_t status_before = 0, status_after = 0;
        crt::regs seven_in, seven_out;
    } a;
    t->add_program("ASK", [&](int argc, char** argv) {
        uint8_t id = 0;
        for (int i = 0xC0; i <= 0xFE && !id; ++i) {
            crt::regs r;
            r.ah = uint8_t(i);
            r.al = 0;
            crt::int86(0x2F, &r, &r);
            if (r.al == 0xFF) {
                id = uint8_t(i);
                a.check_al = r.al;
                a.check_dx = r.dx;
                a.check_cx = r.cx;
            }
        }
        auto call = [&](uint8_t fn) {
            crt::regs r;
            r.ah = id;
            r.al = fn;
            crt::int86(0x2F, &r, &r);
            return r;
        };
        // The second run, 15 s later, only reads the status. It has to differ from the first run's
        // 0xFFFF, which shows that polling went on after the two suspends and resumes.
        if (argc > 1 && argv[1][0] == 'b') {
            a.status_after = call(6).bx;
            return 0;
        }
        a.status_before = call(6).bx;
        a.suspend1 = call(2).ax;
        a.suspend2 = call(2).ax;
        call(3);
        call(3);
        a.port = call(4).ax;
        // Function 7 has to leave the registers as they were, so each one gets a value of its own
        // and an exchange or an overwrite would show.
        a.seven_in.ah = id;
        a.seven_in.al = 7;
        a.seven_in.bx = 0x1234;
        a.seven_in.cx = 0x5678;
        a.seven_in.dx = 0x9ABC;
        a.seven_in.si = 0x1111;
        a.seven_in.di = 0x2222;
        crt::int86(0x2F, &a.seven_in, &a.seven_out);
        return 0;
    });
    ASSERT_EQ(run(std::string(install) + "type \"ask\\r\"\nwait-prompt\nwait 15s\ntype \"ask b\\r\"\nwait-prompt\n"), 0)
        << t->failure();
    EXPECT_EQ(a.check_al, 0xFF);
    EXPECT_EQ(a.check_dx, 0x5A47);
    EXPECT_EQ(a.check_cx, 0x5754);
    EXPECT_EQ(a.status_before, 0xFFFF);  // right after installation: no poll yet
    EXPECT_EQ(a.suspend1, 1);
    EXPECT_EQ(a.suspend2, 1);
    EXPECT_EQ(a.port, 0);
    EXPECT_EQ(a.seven_out.ax, a.seven_in.ax);
    EXPECT_EQ(a.seven_out.bx, 0x1234);
    EXPECT_EQ(a.seven_out.cx, 0x5678);
    EXPECT_EQ(a.seven_out.dx, 0x9ABC);
    EXPECT_EQ(a.seven_out.si, 0x1111);
    EXPECT_EQ(a.seven_out.di, 0x2222);
    EXPECT_EQ(a.status_after, 0);
}

}  // namespace
}  // namespace pc

namespace pc {
namespace {

// Calls the monitor's control interface from a test program.
uint16_t mux_call(uint8_t fn) {
    // Finds the monitor anew at each call. AL = FF only says that an identifier is taken, so the
    // signature in DX and CX is needed to tell the monitor from another program. Without a monitor
    // the result is 0xEEEE.
    for (int i = 0xC0; i <= 0xFE; ++i) {
        crt::regs r;
        r.ah = uint8_t(i);
        r.al = 0;
        crt::int86(0x2F, &r, &r);
        if (r.al == 0xFF && r.dx == 0x5A47 && r.cx == 0x5754) {
            // The search wrote its answer back into `r`, so the identifier and the function have
            // to be set again before the real call.
            r.ah = uint8_t(i);
            r.al = fn;
            crt::int86(0x2F, &r, &r);
            return r.ax;
        }
    }
    return 0xEEEE;
}

TEST_F(gwlog_fixture, suspended_jobs_are_skipped_and_the_current_one_runs_after_resuming) {
    boot();
    // As gridward does: asks again until a cycle under way is over.
    t->add_program("SUSPEND", [](int, char**) {
        while (mux_call(2) != 1) crt::relax();
        return 0;
    });
    // The call is made for its effect; `& 0` makes the exit code 0 whatever comes back in AX.
    t->add_program("RESUME", [](int, char**) { return int(mux_call(3) & 0); });
    size_t polls_at_suspend = 0, polls_at_resume = 0;
    t->add_program("MARK", [&](int argc, char**) {
        (argc > 1 ? polls_at_resume : polls_at_suspend) = count(com1.sent, "F\rD 16\r");
        return 0;
    });
    ASSERT_EQ(run(std::string(install) + "wait 25s\n"
                  // Suspend between cycles: a cycle under way refuses, so try again.
                  "type \"suspend\\r\"\nwait-prompt\ntype \"mark\\r\"\nwait-prompt\nwait 40s\n"
                  "type \"mark x\\r\"\nwait-prompt\ntype \"resume\\r\"\nwait-prompt\nwait 15s\n"),
              0)
        << t->failure();
    // The 40 s between the marks would hold about four polls if the suspension did not stop them.
    EXPECT_EQ(polls_at_resume, polls_at_suspend);
    EXPECT_GT(count(com1.sent, "F\rD 16\r"), polls_at_resume);
}

TEST_F(gwlog_fixture, suspend_is_refused_while_a_cycle_is_under_way) {
    boot();
    bool refused = false, granted = false;
    t->add_program("PROBE", [&](int, char**) {
        long start = crt::clock();
        // Clock ticks come about 18 a second, so this tries for some 30 s, about three periods,
        // and stops early once both answers have been seen.
        while (crt::clock() - start < 18 * 30 && !(refused && granted)) {
            uint16_t ax = mux_call(2);
            if (ax == 0) refused = true;
            if (ax == 1) {
                granted = true;
                // A granted suspension is taken back at once; otherwise no further cycle would
                // start and a refusal could not be met.
                mux_call(3);
            }
            for (int i = 0; i < 3; ++i) crt::relax();
        }
        return 0;
    });
    ASSERT_EQ(run(std::string(install) + "type \"probe\\r\"\nwait-prompt 60s\n"), 0) << t->failure();
    EXPECT_TRUE(refused);
    EXPECT_TRUE(granted);
}

TEST_F(gwlog_fixture, an_identifier_owned_by_another_program_is_passed_over) {
    boot();
    t->add_program("OTHER", [](int, char**) -> int {
        // Static because the handler goes on using it after the program has ended and stayed
        // resident.
        static far_ptr old;
        old = crt::getvect(0x2F);
        crt::setvect(0x2F, crt::interrupt_handler([](crt::regs& r) {
            if (r.ah == 0xC0) {
                r.al = 0xFF;  // taken, but no signature
                return;
            }
            crt::chain_intr(old, r);
        }));
        crt::keep(0, 0x40);
    });
    uint16_t found_port = 0xEEEE;
    t->add_program("PORT", [&](int, char**) {
        found_port = mux_call(4);
        return 0;
    });
    // OTHER is resident first, so gwlog finds C0 taken and has to choose another identifier. PORT
    // and gwmacro then have to find the monitor past the one that answers without a signature.
    ASSERT_EQ(run("wait-prompt\ntype \"other\\r\"\nwait-prompt\n" + std::string("type \"gwlog\\r\"\nwait-prompt 30s\n") +
                  "type \"port\\r\"\nwait-prompt\ntype \"gwmacro /x\\r\"\nwait-prompt\n"
                  "expect-screen \"* Shutdown macro installed *\"\n"),
              0)
        << t->failure();
    EXPECT_EQ(found_port, 0);
}

TEST_F(gwlog_fixture, after_the_shutdown_characters_from_the_ups_start_nothing) {
    boot();
    size_t sent_after_shutdown = 0;
    t->add_program("MARK", [&](int, char**) {
        sent_after_shutdown = com1.sent.size();
        return 0;
    });
    ASSERT_EQ(run(std::string(install) + "ups runtime 3\nups mains off\nwait-screen \"UPS will shutdown\" 60s\n"
                  "wait-prompt\ntype \"mark\\r\"\nwait-prompt\nups mains on\nwait 2m\n"),
              0)
        << t->failure();
    // Makes sure that MARK ran; the comparison below then covers two minutes, about twelve poll
    // periods, with the mains back.
    ASSERT_GT(sent_after_shutdown, 0u);
    EXPECT_EQ(com1.sent.size(), sent_after_shutdown);
}

}  // namespace
}  // namespace pc

namespace pc {
namespace {

TEST_F(gwlog_fixture, in_a_graphics_mode_the_macro_is_typed_but_no_warning_or_enter) {
    boot();
    std::vector<uint16_t> keys;
    t->add_program("GRAPHIC", [&](int, char**) {
        crt::regs r;
        // Function 0 of the video BIOS with mode 10h, a graphics mode; mode 3 below is the usual
        // colour text mode.
        r.ax = 0x0010;
        crt::int86(0x10, &r, &r);
        long start = crt::clock();
        // Holds the graphics mode for about a minute and reads each key as it comes, so the
        // shutdown's keys end up here and not at the prompt.
        while (crt::clock() - start < 18 * 60) {
            while (crt::bioskey(1)) keys.push_back(uint16_t(crt::bioskey(0)));
            crt::relax();
        }
        r.ax = 0x0003;
        crt::int86(0x10, &r, &r);
        return 0;
    });
    ASSERT_EQ(run(std::string(install) + "type \"gwmacro /ab\\r\"\nwait-prompt\nups runtime 3\nups mains off\n"
                  "type \"graphic\\r\"\nwait 70s\n"),
              0)
        << t->failure();
    EXPECT_EQ(keys, (std::vector<uint16_t>{'a', 'b'}));
    EXPECT_NE(log().find("Shutdown Activated."), std::string::npos);
    EXPECT_EQ(screen().find("UPS will shutdown"), std::string::npos);
}

TEST_F(gwlog_fixture, a_tick_the_timer_hook_dispatches_on_is_not_passed_down_the_chain) {
    boot();
    uint32_t seen_behind = 0;
    // Started before gwlog, so it sits behind gwlog's timer hook and counts only the ticks which
    // that hook passes on.
    t->add_program("COUNTER", [&](int, char**) -> int {
        static far_ptr old;
        old = crt::getvect(0x1C);
        crt::setvect(0x1C, crt::interrupt_handler([&](crt::regs& r) {
            ++seen_behind;
            crt::chain_intr(old, r);
        }));
        crt::keep(0, 0x40);
    });
    uint32_t ticks_at_install = 0, ticks_at_end = 0, seen_at_install = 0, seen_at_end = 0;
    t->add_program("MARK", [&](int argc, char**) {
        (argc > 1 ? ticks_at_end : ticks_at_install) = t->pc().m.mem.read32(0x46C);
        (argc > 1 ? seen_at_end : seen_at_install) = seen_behind;
        return 0;
    });
    ASSERT_EQ(run("wait-prompt\ntype \"counter\\r\"\nwait-prompt\n" + std::string("type \"gwlog\\r\"\nwait-prompt 30s\n") +
                  "type \"mark\\r\"\nwait-prompt\nwait 60s\ntype \"mark x\\r\"\nwait-prompt\n"),
              0)
        << t->failure();
    // The BIOS tick count at 46C goes up at every tick, so the difference between the two counts
    // is the ticks that gwlog kept. Taking both between the same two marks leaves out what
    // happened before the first.
    uint32_t ticks = ticks_at_end - ticks_at_install, seen = seen_at_end - seen_at_install;
    // Six periods of a poll, its answer and an evaluation at least; a record now and then.
    EXPECT_LT(seen, ticks);
    // 60 s are six periods with three jobs each, 6 * 3 = 18.
    EXPECT_GE(ticks - seen, 18u);
    EXPECT_LE(ticks - seen, 40u);
}

TEST_F(gwlog_fixture, the_record_job_waits_for_the_end_of_a_disk_call) {
    // A program that keeps the BIOS disk busy (300 ms a call, back to back) while
    // DOS itself is idle: the first cycle polls, but its record waits.
    boot({}, [](pc_config& p) { p.disk_latency = 300 * ns_per_ms; });
    size_t during = 0, after = 0;
    std::string polls_during;
    t->add_program("DISK", [&](int, char**) {
        long start = crt::clock();
        while (crt::clock() - start < 18 * 40) {
            crt::regs r;
            r.ah = 0x02;
            r.dl = 0x80;
            crt::int86(0x13, &r, &r);
        }
        // Read before the first relax() after the busy loop, so the waiting record has had no
        // chance to be written yet and the file is still just its header.
        during = t->read_file("GRIDWARD/GW_DAT.TXT").size();
        polls_during = com1.sent;
        start = crt::clock();
        while (crt::clock() - start < 18 * 20) crt::relax();
        after = t->read_file("GRIDWARD/GW_DAT.TXT").size();
        return 0;
    });
    ASSERT_EQ(run(std::string(install) + "type \"disk\\r\"\nwait-prompt 90s\n"), 0) << t->failure();
    EXPECT_EQ(during, 4u);
    EXPECT_GE(count(polls_during, "F\rD 16\r"), 2u);  // the start-up's exchange and the first poll
    EXPECT_GE(after, 4u + 41);
}

}  // namespace
}  // namespace pc

namespace pc {
namespace {

// A resident that hooks `vec` and passes everything on; with `claim_all` it also
// answers every multiplex identifier as taken, without the monitor's signature.
int hook_and_stay(uint8_t vec, bool claim_all) {
    // One variable for all callers, so this serves one resident at a time.
    static far_ptr old;
    old = crt::getvect(vec);
    crt::setvect(vec, crt::interrupt_handler([claim_all](crt::regs& r) {
        // Claims only the installation check, AL = 0, on the identifiers from C0 up; other
        // multiplex calls still reach the programs behind it.
        if (claim_all && r.ah >= 0xC0 && r.al == 0) {
            r.al = 0xFF;
            return;
        }
        crt::chain_intr(old, r);
    }));
    // There is no return after this: keep ends the program and leaves it resident.
    crt::keep(0, 0x40);
}

TEST_F(gwlog_fixture, with_every_identifier_taken_it_says_it_cannot_install) {
    boot();
    t->add_program("GREEDY", [](int, char**) { return hook_and_stay(0x2F, true); });
    ASSERT_EQ(run("wait-prompt\ntype \"greedy\\r\"\nwait-prompt\ntype \"gwlog\\r\"\nwait-prompt\n"
                  "expect-screen \"Can't install TSR.\"\n"),
              0)
        << t->failure();
    EXPECT_EQ(exit_code(), 1);
}

TEST_F(gwlog_fixture, unload_is_refused_while_another_program_hooked_in_after_it) {
    boot();
    t->add_program("HOOKER", [](int, char**) { return hook_and_stay(0x1C, false); });
    // HOOKER now holds the 1C vector and chains to gwlog, so gwlog cannot take its own handler
    // out. The second start shows that the refused unload left the copy resident.
    ASSERT_EQ(run(std::string(install) + "type \"hooker\\r\"\nwait-prompt\ntype \"gwlog /u\\r\"\nwait-prompt\n"
                  "expect-screen \"cannot be freed\"\ntype \"gwlog\\r\"\nwait-prompt\n"
                  "expect-screen \"already resident\"\n"),
              0)
        << t->failure();
    EXPECT_EQ(exit_code(), 1);
    EXPECT_EQ(log().find("GridWard Terminated."), std::string::npos);
}

TEST_F(gwlog_fixture, a_refused_unload_does_not_poison_the_next_one_once_the_hook_is_gone) {
    // HOOKER takes the tick after the monitor; UNHOOK gives it back. UNLOAD asks
    // as gwlog /U does and notes what AX came back as.
    static far_ptr before_hooker;
    static uint16_t ax_changed;
    for (const char* unloader : {"gwlog /u", "unload"}) {
        boot();
        // Set to a value other than 0, so the check at the end passes only if UNLOAD ran and
        // stored its result.
        ax_changed = 0xFFFF;
        t->add_program("HOOKER", [](int, char**) {
            before_hooker = crt::getvect(0x1C);
            crt::setvect(0x1C, crt::interrupt_handler([](crt::regs& r) { crt::chain_intr(before_hooker, r); }));
            crt::keep(0, 0x40);
            return 0;
        });
        t->add_program("UNHOOK", [](int, char**) {
            crt::setvect(0x1C, before_hooker);
            return 0;
        });
        // Prints nothing itself, so the two messages the scenario waits for come from the resident
        // copy. The XOR is 0 only if AX came back unchanged, and the last of the two runs is the
        // one that counts.
        t->add_program("UNLOAD", [](int, char**) {
            crt::regs r;
            r.ah = find_resident_monitor();
            r.al = MUX_UNLOAD;
            uint16_t ax_before = r.ax;
            crt::int86(0x2F, &r, &r);
            ax_changed = uint16_t(r.ax ^ ax_before);
            return r.ax == 1 ? 1 : 0;
        });
        std::string u = std::string("type \"") + unloader + "\\r\"\nwait-prompt\n";
        ASSERT_EQ(run(std::string(install) + "type \"hooker\\r\"\nwait-prompt\n" + u +
                      "expect-screen \"cannot be freed\"\ntype \"unhook\\r\"\nwait-prompt\n" + u +
                      "expect-screen \"freed from memory\"\n"),
                  0)
            << unloader << ": " << t->failure() << screen();
        EXPECT_EQ(exit_code(), 0) << unloader;
        EXPECT_NE(log().find("GridWard Terminated."), std::string::npos) << unloader;
        if (std::string(unloader) == "unload") {
            EXPECT_EQ(ax_changed, 0);  // AX as it was
        }
    }
}

}  // namespace
}  // namespace pc

namespace pc {
namespace {

TEST_F(gwlog_fixture, an_old_gw_dat_sav_goes_at_installation_even_without_a_gw_dat_txt) {
    boot();
    t->write_file("GRIDWARD/GW_DAT.SAV", "older data");
    // There is no GW_DAT.TXT to rename here, so the old GW_DAT.SAV can go only by being deleted
    // outright.
    ASSERT_EQ(run(std::string(install)), 0) << t->failure();
    EXPECT_FALSE(t->exists("GRIDWARD/GW_DAT.SAV"));
    EXPECT_EQ(t->read_file("GRIDWARD/GW_DAT.TXT").size(), 4u);
}

}  // namespace
}  // namespace pc
