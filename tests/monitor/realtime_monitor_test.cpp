// The real-time monitor end to end: gridward against the simulated UPS of both
// types, directly and through the simulated modem, and beside the resident
// monitor, in machine time. The panels are read back from the screen's pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/monitor/monitor_fixture.h"

namespace pc {
namespace {

using testing::line_event;
using testing::monitor_pc;

void modem_link(cnf_record& c) {
    c.link_direct = 0;
    c.link_modem = 1;
    std::snprintf(c.phone_number, sizeof c.phone_number, "5551234");
}

// The sim's readings on mains: 230 V in and out, 27.2 V, 31 C, 45 %.
void expect_mains_readings(monitor_pc& m, const std::string& what) {
    EXPECT_EQ(m.panel(0, 3), "230") << what;
    EXPECT_EQ(m.panel(1, 3), "230") << what;
    EXPECT_EQ(m.panel(2, 3), "27.2") << what;
    EXPECT_EQ(m.panel(3, 2), "31") << what;
    EXPECT_EQ(m.panel(5, 3), "045") << what;
    EXPECT_NE(m.status_line().find("Normal"), std::string::npos) << what << "\n" << m.screen();
}

TEST(monitor_realtime, each_source_shows_the_readings_of_the_ups) {
    struct row {
        const char* com1;
        bool modem;
        const char* far_end;  // scenario line that fills the phone book
        const char* query;    // the load query as traced
        const char* not_sent;
    };
    const row rows[] = {
        {"ups:type0", false, "", "D 16\\r", "D7?"},
        {"ups:type1", false, "", "D7?\\r", "D 16"},
        {"modem", true, "modem number 5551234 ups:type0\n", "D 16\\r", "D7?"},
        {"modem", true, "modem number 5551234 ups:type1\n", "D7?\\r", "D 16"},
    };
    for (const row& r : rows) {
        monitor_pc m;
        m.boot([&](cnf_record& c) { if (r.modem) modem_link(c); }, [&](pc_config& c) { c.com[0] = r.com1; });
        std::string what = std::string(r.com1) + " " + r.far_end;
        ASSERT_EQ(m.run(r.far_end + monitor_pc::start_monitor() + monitor_pc::monitor_up() + "wait 20s\n"), 0)
            << what << m.t->failure() << m.screen();
        expect_mains_readings(m, what);
        std::string sent = m.sent();
        EXPECT_NE(sent.find(r.query), std::string::npos) << what;
        EXPECT_EQ(sent.find(r.not_sent), std::string::npos) << what;
        EXPECT_GE(monitor_pc::count(sent, "F\\r"), 3u) << what;
        EXPECT_EQ(monitor_pc::count(sent, "ATD"), r.modem ? 1u : 0u) << what;
        EXPECT_TRUE(m.on_screen("UPS Real Time Monitor")) << what;
        EXPECT_TRUE(m.on_screen("Temperature °C")) << what << m.screen();
    }
}

TEST(monitor_realtime, the_panels_show_each_reading_as_the_rules_say) {
    struct row {
        const char* com1;
        const char* settings;  // scenario lines for the UPS before the start
        char unit;
        int panel;             // 4: the status text
        const char* shown;
    };
    const row rows[] = {
        {"ups:type0", "ups battery 264\n", 'C', 2, "26.4"},
        {"ups:type0", "ups battery 1264\n", 'C', 2, "126.4"},
        {"ups:type1", "ups battery 1264\n", 'C', 2, "126.4"},
        {"ups:type0", "ups temperature 25\n", 'C', 3, "25"},
        {"ups:type0", "ups temperature 25\n", 'F', 3, "077"},
        {"ups:type0", "ups temperature 5\n", 'C', 3, "05"},
        {"ups:type1", "ups temperature 5\n", 'F', 3, "041"},
        {"ups:type0", "ups load 45\n", 'C', 5, "045"},
        {"ups:type0", "ups load 100\n", 'C', 5, "100"},
        {"ups:type1", "ups load 100\n", 'C', 5, "100"},
        {"ups:type0", "ups volts-in 198\nups volts-out 0\n", 'C', 0, "198"},
        {"ups:type0", "ups volts-in 198\nups volts-out 0\n", 'C', 1, "000"},
        {"ups:type0", "ups alarm 0900\n", 'C', 4, "Low Runtime Left"},
        {"ups:type1", "ups alarm 0900\n", 'C', 4, "Low Runtime Remaining"},
        {"ups:type0", "ups alarm 8000\n", 'C', 4, "High Temperature"},
        {"ups:type0", "ups mains off\n", 'C', 4, "Inverter On"},
        {"ups:type0", "ups mains off\nups alarm 0900\n", 'C', 4, "Inverter On"},
    };
    for (const row& r : rows) {
        monitor_pc m;
        m.boot([&](cnf_record& c) { c.temp_unit = r.unit; }, [&](pc_config& c) { c.com[0] = r.com1; });
        std::string what = std::string(r.com1) + " " + r.settings + " unit " + r.unit;
        ASSERT_EQ(m.run(r.settings + monitor_pc::start_monitor() + monitor_pc::monitor_up() + "wait 15s\n"), 0)
            << what << m.t->failure() << m.screen();
        if (r.panel == 4) {
            std::string line = m.status_line();
            EXPECT_NE(line.find(r.shown), std::string::npos) << what << "\n" << m.screen();
        } else {
            EXPECT_EQ(m.panel_reads(r.panel, r.shown), r.shown) << what;
        }
        if (r.unit == 'F') {
            EXPECT_TRUE(m.on_screen("Temperature °F")) << what;
        }
    }
}

TEST(monitor_realtime, an_answer_too_short_or_failing_its_sum_leaves_the_panels_as_they_were) {
    struct row {
        const char* trouble;  // what happens to the line once the first readings are up
        const char* battery;  // what panel 2 shows at the end
    };
    const row rows[] = {
        {"", "26.4"},  // nothing: the new reading comes through
        {"ups cable off\n", "27.2"},
        {"ups noise 100\n", "27.2"},
    };
    for (const row& r : rows) {
        monitor_pc m;
        m.boot();
        ASSERT_EQ(m.run(monitor_pc::start_monitor() + monitor_pc::monitor_up() + "wait 10s\n" + r.trouble +
                        "ups battery 264\nwait 30s\n"),
                  0)
            << r.trouble << m.t->failure();
        EXPECT_EQ(m.panel(2, 3), r.battery) << r.trouble;
        EXPECT_EQ(m.panel(0, 3), "230") << r.trouble;
        EXPECT_TRUE(m.on_screen("UPS Real Time Monitor")) << r.trouble;
    }
}

// Every pixel of panel p's frame, row by row.
std::vector<int> panel_pixels(monitor_pc& m, int p) {
    int x1 = 216 * (p % 3), y1 = 42 + 140 * (p / 3);
    std::vector<int> px;
    for (int y = y1; y <= y1 + 125; ++y)
        for (int x = x1; x <= x1 + 207; ++x) px.push_back(m.t->pc().adapter.planes().pixel(x, y));
    return px;
}

TEST(monitor_realtime, a_reading_of_another_count_of_digits_leaves_nothing_of_the_old_one) {
    struct row {
        const char* first;  // the UPS before the start
        const char* then;   // once the first reading is up
        int panel;
        const char* shown;  // at the end
    };
    const row rows[] = {
        {"ups battery 1012\n", "ups battery 998\n", 2, "99.8"},  // 101.2, then 99.8
        {"ups battery 998\n", "ups battery 1012\n", 2, "101.2"},
        {"ups battery 1888\n", "ups battery 11\n", 2, "01.1"},
        {"ups temperature 100\n", "ups temperature 25\n", 3, "25"},
        {"ups temperature 9\n", "ups temperature 188\n", 3, "188"},
    };
    for (const row& r : rows) {
        std::string what = std::string(r.first) + r.then;
        // The panel after the change, and a panel that only ever showed the new reading.
        monitor_pc changed, fresh;
        changed.boot();
        fresh.boot();
        std::string snap = std::string("snapshot /tmp/gw_monitor_digits_") + char('0' + (&r - rows)) + ".png\n";
        ASSERT_EQ(changed.run(r.first + monitor_pc::start_monitor() + monitor_pc::monitor_up() + "wait 10s\n" +
                              r.then + "wait 15s\n" + snap),
                  0)
            << what << changed.t->failure();
        ASSERT_EQ(fresh.run(r.then + monitor_pc::start_monitor() + monitor_pc::monitor_up() + "wait 25s\n"), 0)
            << what << fresh.t->failure();
        EXPECT_EQ(changed.panel_reads(r.panel, r.shown), r.shown) << what;
        std::vector<int> a = panel_pixels(changed, r.panel), b = panel_pixels(fresh, r.panel);
        size_t differ = 0;
        for (size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
        EXPECT_EQ(differ, 0u) << what;
    }
}

// Counts the status requests the PC sends; on the n-th calls `fn` with its time.
void on_frame_request(monitor_pc& m, int n, std::function<void(double)> fn) {
    auto seen = std::make_shared<int>(0);
    m.on_line = [seen, n, fn](const line_event& e) {
        if (e.source == "COM1>" && e.bytes == "F" && ++*seen == n) fn(e.at);
    };
}

TEST(monitor_realtime, esc_after_a_cycle_ends_the_monitor_only_when_the_idle_wait_has_run_out) {
    monitor_pc m;
    m.boot();
    double esc_at = 0;
    // The frame is in 1 s after "F" went out; Esc comes in the idle wait after it.
    on_frame_request(m, 2, [&](double f) {
        esc_at = f + 1.5;
        m.press_key(esc_at, key_codes::esc);
        m.watch_for_the_end(esc_at);
    });
    ASSERT_EQ(m.run(monitor_pc::start_monitor() + monitor_pc::monitor_up() + "wait 40s\n"), 0) << m.t->failure();
    ASSERT_GT(esc_at, 0);
    ASSERT_GT(m.monitor_gone_at, 0) << m.screen();
    // The idle wait is 92 ticks (5.05 s) from the display; Esc came 0.5 s into it.
    EXPECT_GT(m.monitor_gone_at - esc_at, 4.0);
    EXPECT_LT(m.monitor_gone_at - esc_at, 4.9);
    // No cycle after it, and the menu is back.
    EXPECT_EQ(monitor_pc::count(m.sent(), "F\\r"), 2u);
    EXPECT_TRUE(m.on_screen("Real-time monitor")) << m.screen();
}

TEST(monitor_realtime, a_right_click_in_the_frame_wait_ends_it_at_once_and_the_monitor_after_the_idle_wait) {
    monitor_pc m;
    m.boot({}, [](pc_config& c) { c.mouse = true; });
    double click_at = 0;
    // The third request goes out with the cable off: no answer, the wait would
    // run its 92 ticks.
    on_frame_request(m, 3, [&](double f) {
        click_at = f + 1.0;
        m.right_click(click_at);
        m.watch_for_the_end(click_at);
    });
    ASSERT_EQ(m.run(monitor_pc::start_monitor() + monitor_pc::monitor_up() + "wait 9s\nups cable off\nwait 40s\n"),
              0)
        << m.t->failure();
    ASSERT_GT(click_at, 0);
    ASSERT_GT(m.monitor_gone_at, 0) << m.screen();
    // 0.1 s of drain and the 92-tick idle wait; had the frame wait gone on, 4 s more.
    EXPECT_GT(m.monitor_gone_at - click_at, 5.0);
    EXPECT_LT(m.monitor_gone_at - click_at, 5.6);
    EXPECT_EQ(monitor_pc::count(m.sent(), "F\\r"), 3u);
}

TEST(monitor_realtime, f1_shows_help_over_the_panels_and_puts_them_back) {
    monitor_pc m;
    m.boot();
    std::string before, after;
    bool help_shown = false;
    auto help_area = [&] {
        std::string s;
        for (int y = 84; y <= 251; ++y)
            for (int x = 192; x <= 447; ++x) s += char('A' + m.t->pc().adapter.planes().pixel(x, y));
        return s;
    };
    on_frame_request(m, 2, [&](double f) {
        m.at(f + 1.4, [&] { before = help_area(); });
        m.press_key(f + 1.5, key_codes::f1);
        m.at(f + 2.5, [&] { help_shown = m.on_screen("Real-time monitor") && m.on_screen("refreshed about every five"); });
        m.press_key(f + 3.0, key_codes::esc);
        m.at(f + 3.3, [&] { after = help_area(); });
    });
    ASSERT_EQ(m.run(monitor_pc::start_monitor() + monitor_pc::monitor_up() + "wait 30s\n"), 0) << m.t->failure();
    EXPECT_TRUE(help_shown);
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(before == after) << "the help area did not come back";
    // The Esc that closed help was help's: the monitor goes on.
    EXPECT_TRUE(m.on_screen("UPS Real Time Monitor"));
    EXPECT_GE(monitor_pc::count(m.sent(), "F\\r"), 4u);
}

TEST(monitor_realtime, a_ups_without_percent_in_its_d16_answer_is_asked_d22_for_the_rest_of_the_run) {
    monitor_pc m;
    m.boot();
    ASSERT_EQ(m.run("ups d16 off\n" + monitor_pc::start_monitor() + monitor_pc::monitor_up() +
                    "wait 15s\nkey Esc\nwait 8s\nexpect-no-screen \"UPS Real Time Monitor\"\n"
                    // The menu's cursor is still on the monitor.
                    "key Enter\n" + monitor_pc::monitor_up() + "wait 15s\n"),
              0)
        << m.t->failure() << m.screen();
    std::string sent = m.sent();
    EXPECT_EQ(monitor_pc::count(sent, "D 16\\r"), 1u);
    EXPECT_GE(monitor_pc::count(sent, "D 22\\r"), 4u);
    EXPECT_EQ(m.panel(5, 3), "045");
}

TEST(monitor_realtime, leaving_puts_the_menu_back_and_hangs_up_the_modem) {
    struct row {
        const char* com1;
        bool modem;
    };
    for (row r : {row{"ups:type0", false}, row{"modem", true}}) {
        monitor_pc m;
        m.boot([&](cnf_record& c) { if (r.modem) modem_link(c); }, [&](pc_config& c) { c.com[0] = r.com1; });
        ASSERT_EQ(m.run(std::string(r.modem ? "modem number 5551234 ups:type0\n" : "") + monitor_pc::start_monitor() + monitor_pc::monitor_up() +
                        "wait 10s\nkey Esc\nwait 12s\n"),
                  0)
            << r.com1 << m.t->failure();
        EXPECT_FALSE(m.on_screen("UPS Real Time Monitor")) << r.com1;
        EXPECT_TRUE(m.on_screen("Real-time monitor")) << r.com1 << m.screen();
        EXPECT_EQ(monitor_pc::count(m.sent(), "ATH\\r"), r.modem ? 1u : 0u) << r.com1;
        // The panels are gone: the main background is blue there again.
        EXPECT_EQ(m.t->pc().adapter.planes().pixel(100, 120), 1) << r.com1;
    }
}

TEST(monitor_realtime, what_keeps_the_monitor_from_starting_is_said_and_it_goes_back_to_the_menu) {
    struct row {
        const char* what;
        std::function<void(cnf_record&)> cnf;
        const char* com1;
        const char* before;   // scenario lines before gridward starts
        const char* message;
    };
    const row rows[] = {
        {"port flags", [](cnf_record& c) { c.com1 = 0; c.com4 = 2; }, "ups:type0", "", "Invalid serial port number."},
        {"no COM2", [](cnf_record& c) { c.com1 = 0; c.com2 = 1; }, "ups:type0", "", "COM2 not found."},
        {"no UPS", {}, "ups:type0", "ups cable off\n", "Unknown UPS."},
        {"busy", modem_link, "modem", "modem number 5551234 busy\n", "Line busy."},
        {"resident and modem", modem_link, "ups:type0", "wait-prompt\ntype \"gwlog\\r\"\nwait-prompt 30s\n",
         "Can't communicate via modem while"},
    };
    for (const row& r : rows) {
        monitor_pc m;
        m.boot(r.cnf, [&](pc_config& c) { c.com[0] = r.com1; });
        ASSERT_EQ(m.run(std::string(r.before) + monitor_pc::start_monitor() + "wait-screen \"" + r.message +
                        "\" 60s\nwait 6s\nexpect-screen \"Real-time monitor\"\n"
                        "expect-no-screen \"UPS Real Time Monitor\"\n"),
                  0)
            << r.what << ": " << m.t->failure() << m.screen();
    }
}

TEST(monitor_realtime, beside_the_resident_monitor_it_shows_its_record_and_never_touches_the_port) {
    monitor_pc m;
    m.boot();
    ASSERT_EQ(m.run("wait-prompt\ntype \"gwlog\\r\"\nwait-prompt 30s\n" + monitor_pc::start_monitor() +
                    monitor_pc::monitor_up() + "wait 12s\nups battery 264\nwait 25s\n"),
              0)
        << m.t->failure() << m.screen();
    EXPECT_EQ(m.panel(0, 3), "230");
    EXPECT_EQ(m.panel(2, 3), "26.4");  // the resident's newer poll
    EXPECT_EQ(m.panel(5, 3), "045");
    EXPECT_NE(m.status_line().find("Normal"), std::string::npos) << m.screen();
    // After gwlog's start-up, the only bytes on the port are its own polls.
    int polls = 0;
    bool started = false;
    for (const line_event& e : m.lines) {
        if (e.source != "COM1>") continue;
        if (e.bytes == "F\\rD 16\\r") {
            started = true;
            ++polls;
        } else if (started) {
            ADD_FAILURE() << "at " << e.at << " the PC sent \"" << e.bytes << "\"";
        }
    }
    EXPECT_GE(polls, 4);
}

TEST(monitor_realtime, below_zero_degrees_the_temperature_keeps_its_digits_and_the_other_panels_update) {
    // The UPS sends "-005" with a valid sum: the frame (or the resident's record)
    // is taken, the other five panels show the new readings, and the temperature
    // panel, which has no digits for a negative value, keeps the ones it showed.
    // In Fahrenheit -5 C is 23 F, a reading like any other.
    struct row {
        const char* com1;
        bool resident;
        char unit;
        const char* temperature;  // what panel 3 shows at the end
    };
    const row rows[] = {
        {"ups:type0", false, 'C', "25"}, {"ups:type1", false, 'C', "25"}, {"ups:type0", true, 'C', "25"},
        {"ups:type0", false, 'F', "023"}, {"ups:type0", true, 'F', "023"},
    };
    for (const row& r : rows) {
        monitor_pc m;
        m.boot([&](cnf_record& c) { c.temp_unit = r.unit; }, [&](pc_config& c) { c.com[0] = r.com1; });
        std::string what = std::string(r.com1) + (r.resident ? " resident" : "") + " unit " + r.unit;
        std::string start = r.resident ? "wait-prompt\ntype \"gwlog\\r\"\nwait-prompt 30s\n" : "";
        ASSERT_EQ(m.run("ups temperature 25\n" + start + monitor_pc::start_monitor() + monitor_pc::monitor_up() +
                        "wait 12s\nups temperature -5\nups battery 264\nups volts-in 198\nups volts-out 221\n"
                        "ups load 60\nups alarm 0900\nwait 25s\n"),
                  0)
            << what << m.t->failure() << m.screen();
        EXPECT_EQ(m.panel_reads(3, r.temperature), r.temperature) << what;
        EXPECT_EQ(m.panel(0, 3), "198") << what;
        EXPECT_EQ(m.panel(1, 3), "221") << what;
        EXPECT_EQ(m.panel(2, 3), "26.4") << what;
        EXPECT_EQ(m.panel(5, 3), "060") << what;
        const char* alarm = std::string(r.com1) == "ups:type1" ? "Low Runtime Remaining" : "Low Runtime Left";
        EXPECT_NE(m.status_line().find(alarm), std::string::npos) << what << "\n" << m.screen();
        EXPECT_TRUE(m.on_screen("UPS Real Time Monitor")) << what;
    }
}

TEST(monitor_realtime, a_resident_monitor_without_a_good_poll_keeps_it_waiting_until_esc_or_a_right_click) {
    for (const char* way_out : {"key Esc\n", "mouse 320 100 right\n"}) {
        monitor_pc m;
        m.boot({}, [](pc_config& c) { c.mouse = true; });
        ASSERT_EQ(m.run("wait-prompt\ntype \"gwlog\\r\"\nwait-prompt 30s\nups cable off\n" +
                        monitor_pc::start_monitor() + "wait-screen \"Please wait...\" 30s\nwait 30s\n"
                        "expect-screen \"Please wait...\"\n" + way_out +
                        "wait 2s\nexpect-no-screen \"Please wait...\"\nexpect-screen \"Real-time monitor\"\n"
                        "expect-no-screen \"UPS Real Time Monitor\"\n"),
                  0)
            << way_out << m.t->failure() << m.screen();
    }
}

}  // namespace
}  // namespace pc
