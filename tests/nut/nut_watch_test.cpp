// The NUT server's view of gwlog on a PC in virtual time, against the simulated
// UPS: what it says, and from which moment, as gwlog installs, the mains fail, the
// battery runs down and gwlog shuts down; as polls fail and the UPS's clock stops;
// and from a program directory of gwlog's own. The view comes from gwlog's control
// interface and files only, so these are gwlog's readings, not the simulator's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/tsr_control.h"
#include "nut/nut_server.h"
#include "pc/crt/crt.h"
#include "tests/support/cnf_file.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

using nut::ups_view;

// The view each time it changes, with its machine time in seconds.
struct change {
    double at;
    std::string seen;  // "no resident", "stale", or ups.status
};

std::string seen_of(const ups_view& v) {
    if (v.state == ups_view::data::no_resident) return "no resident";
    if (v.state == ups_view::data::stale) return "stale";
    for (const nut::variable& var : v.variables)
        if (var.name == "ups.status") return var.value;
    return "?";
}

std::string value_of(const ups_view& v, const std::string& name) {
    for (const nut::variable& var : v.variables)
        if (var.name == name) return var.value;
    return "";
}

struct nut_watch : ::testing::Test {
    std::unique_ptr<testing::test_pc> t;
    std::unique_ptr<watch::resident_watch> gwlog;
    std::unique_ptr<nut::nut_server> server;
    std::vector<change> changes;
    ups_view last;
    double shutdown_logged_at = -1;

    void boot(int runtime_threshold) {
        t = std::make_unique<testing::test_pc>();
        testing::write_cnf(*t, [&](cnf_record& c) { c.runtime_threshold = int16_t(runtime_threshold); });
        gwlog = std::make_unique<watch::resident_watch>(t->pc());
        gwlog->keep_watching(watch::look_interval);
        server = std::make_unique<nut::nut_server>(t->pc(), *gwlog, "test");
        std::string error;
        ASSERT_TRUE(server->open("0", "", error)) << error;
        host_source recorder;
        recorder.input = false;
        recorder.service = [this] {
            double now = double(t->pc().m.now()) / double(ns_per_s);
            std::string s = seen_of(server->view());
            if (changes.empty() || changes.back().seen != s) changes.push_back({now, s});
            last = server->view();
            if (shutdown_logged_at < 0 &&
                t->read_file("GRIDWARD/PWR_LOG.TXT").find("Shutdown Activated.") != std::string::npos)
                shutdown_logged_at = now;
        };
        t->pc().m.add_host_source(std::move(recorder));
    }
    std::vector<std::string> sequence() const {
        std::vector<std::string> s;
        for (const change& c : changes) s.push_back(c.seen);
        return s;
    }
    double first(const std::string& seen, double after = 0) const {
        for (const change& c : changes)
            if (c.seen == seen && c.at >= after) return c.at;
        return -1;
    }
};

TEST_F(nut_watch, a_mains_failure_from_install_to_the_shutdown) {
    boot(8);
    ASSERT_EQ(t->run(R"(
wait-prompt
wait 3s
type "gwlog\r"
wait-prompt 30s
wait 30s
ups mains off
wait 30s
ups runtime 7
wait 40s
type "gwlog /u\r"
wait-prompt 10s
wait 3s
)"),
              0)
        << t->failure();
    // Not resident, resident before its first good poll, then its readings.
    EXPECT_EQ(sequence(), (std::vector<std::string>{"no resident", "stale", "OL", "OB", "OB LB", "FSD OB LB",
                                                    "no resident"}));
    // FSD from the moment gwlog logs its shutdown (the server looks once a second).
    double fsd = first("FSD OB LB");
    ASSERT_GT(shutdown_logged_at, 0);
    EXPECT_GE(fsd, shutdown_logged_at - 1.0);
    EXPECT_LE(fsd, shutdown_logged_at + 1.0);
    // The mains failure reaches the view at gwlog's next evaluation: within a poll period.
    EXPECT_LE(first("OB") - first("OL"), 30 + 10.5);
}

TEST_F(nut_watch, the_readings_and_gwlog_s_bounded_settings) {
    boot(2);  // gwlog makes it 4, and the off delay (2) at most 4 - 2
    double seen_at = -1;
    ups_view fresh;
    host_source keep;
    keep.input = false;
    keep.service = [&] {
        if (seen_at < 0 && server->view().state == ups_view::data::fresh) {
            seen_at = double(t->pc().m.now()) / double(ns_per_s);
            fresh = server->view();
        }
    };
    t->pc().m.add_host_source(std::move(keep));
    ASSERT_EQ(t->run(R"(
wait-prompt
ups temperature 7
ups load 63
type "gwlog\r"
wait-prompt 30s
wait 20s
)"),
              0)
        << t->failure();
    ASSERT_GT(seen_at, 0);
    struct row {
        const char *name, *value;
    };
    for (row r : {row{"battery.runtime.low", "240"}, row{"ups.delay.shutdown", "120"}, row{"ups.temperature", "7"},
                  row{"ups.load", "63"}, row{"ups.status", "OL"}, row{"driver.name", "gwlog"}})
        EXPECT_EQ(value_of(fresh, r.name), r.value) << r.name;
    EXPECT_NE(value_of(fresh, "battery.runtime"), "");
    EXPECT_NE(value_of(fresh, "input.voltage"), "");
}

// Polls that fail, and a UPS clock that stops (gwlog suspended, as gridward's
// session does it): the data is stale, and fresh again when the polls are.
TEST_F(nut_watch, failing_polls_and_a_stopped_clock_are_stale) {
    boot(5);
    double cable_off = -1, suspended = -1;
    auto now = [this] { return double(t->pc().m.now()) / double(ns_per_s); };
    t->pc().m.log.listener = [&](const std::string& line) {
        if (cable_off < 0 && line.find("cable pulled") != std::string::npos) cable_off = std::stod(line);
    };
    // As gridward's session asks: again and again until no cycle is under way.
    t->add_program("SUSPEND", [&](int, char**) {
        uint8_t id = find_resident_monitor();
        for (int i = 0; id && i < 600; ++i) {
            if (mux_request(id, MUX_SUSPEND).ax) {
                suspended = now();
                return 0;
            }
            crt::relax();
        }
        return 1;
    });
    t->add_program("RESUME", [](int, char**) {
        uint8_t id = find_resident_monitor();
        if (id) mux_request(id, MUX_RESUME);
        return id ? 0 : 1;
    });
    ASSERT_EQ(t->run(R"(
wait-prompt
type "gwlog\r"
wait-prompt 30s
wait 20s
ups cable off
wait 40s
ups cable on
wait 30s
type "suspend\r"
wait-prompt 40s
wait 45s
type "resume\r"
wait-prompt 5s
wait 30s
)"),
              0)
        << t->failure();
    EXPECT_EQ(sequence(), (std::vector<std::string>{"no resident", "stale", "OL", "stale", "OL", "stale", "OL"}));
    // The poll after the cable went fails, and a poll period without a record later
    // the data is stale (the server looks once a second).
    ASSERT_GT(cable_off, 0);
    double failed = first("stale", cable_off);
    EXPECT_GE(failed - cable_off, 6.0);
    EXPECT_LE(failed - cable_off, 21.0);
    // Suspended, gwlog keeps its record but its UPS clock stands still: stale three
    // poll periods after the clock last moved.
    ASSERT_GT(suspended, 0);
    double stopped = first("stale", suspended);
    EXPECT_GT(stopped - suspended, 20.0);
    EXPECT_LE(stopped - suspended, 31.0);
}

// gwlog started from a directory of its own keeps its files there: its settings
// and its log are read where it lives, not in C:\GRIDWARD.
TEST_F(nut_watch, gwlog_s_files_are_read_in_its_own_program_directory) {
    boot(5);
    ::mkdir(t->host("UPS").c_str(), 0755);
    cnf_record cnf;
    cnf_set_defaults(cnf);
    cnf.runtime_threshold = 9;
    uint8_t bytes[cnf_file_size];
    cnf_encode(cnf, bytes);
    t->write_file("UPS/GRIDWARD.CNF", std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
    ASSERT_EQ(t->run(R"(
wait-prompt
type "copy gwlog.exe \\ups\r"
wait-prompt 5s
type "\\ups\\gwlog\r"
wait-prompt 30s
wait 20s
ups mains off
wait 30s
ups runtime 8
wait 40s
)"),
              0)
        << t->failure();
    EXPECT_EQ(value_of(last, "battery.runtime.low"), "540");
    EXPECT_EQ(value_of(last, "ups.status"), "FSD OB LB");
    EXPECT_NE(t->read_file("UPS/PWR_LOG.TXT").find("Shutdown Activated."), std::string::npos);
    EXPECT_FALSE(t->exists("GRIDWARD/PWR_LOG.TXT"));
}

}  // namespace
}  // namespace pc
