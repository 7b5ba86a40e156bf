// gridward's UPS protocol and modem link against the simulated UPS and modem, telling
// what it finds in shell's message boxes.
#include <gtest/gtest.h>

#include <cstring>

#include "common/cnf_record.h"
#include "link/modem_link.h"
#include "link/ups_link.h"
#include "pc/sim/ups.h"
#include "shell/messages.h"
#include "tests/kit/kit_fixture.h"

namespace pc {
namespace {

using namespace gridward;

// A program with the kit open in colour text, a tick hook doing the serial step,
// the COM ports given; collects what the PC sent on COM1 (C-escaped, as traced).
struct link_rig {
    explicit link_rig(std::array<std::string, 4> com)
        : k({adapter_kind::ega, KIT_DRIVER_COLOR_TEXT, false, [com](pc_config& c) { c.com = com; }}) {
        k.t.pc().m.log.listener = [this](const std::string& line) {
            size_t at = line.find(" COM1> \"");
            if (at != std::string::npos) sent += line.substr(at + 8, line.size() - at - 9);
            if (line.find("Link established.") != std::string::npos) linked_seen = true;
        };
    }
    int run(std::function<void()> body, const std::string& scenario = "wait 2m\n") {
        return k.run([this, body] {
            far_ptr old = crt::getvect(0x1C);
            crt::setvect(0x1C, crt::interrupt_handler([this, old](crt::regs& r) {
                crt::chain_intr(old, r);
                tick_step(ticks);
            }));
            port.serial_open(cfg);
            body();
            port.serial_close(0);
        }, scenario);
    }
    testing::kit_pc k;
    tick_counters ticks;
    serial_port port{ticks};
    port_config cfg{0, 0x3F8, 0, 1, 8, 1200};
    ups_link_state state;
    messages msg;
    link_notices notices = message_notices(msg);
    ups_access_codes codes{"5173", "853"};
    std::string sent;
    bool linked_seen = false;
};

TEST(link_ups, the_type_check_finds_both_types_and_keeps_its_answer) {
    struct row {
        const char* com1;
        int type;
    };
    for (row r : {row{"ups:type0", 0}, row{"ups:type1", 1}}) {
        link_rig rig({r.com1, "none", "none", "none"});
        int first = -2, second = -2;
        size_t sent_after_first = 0;
        ASSERT_EQ(rig.run([&] {
            send_unpaced(rig.port, ups_wake_up);
            first = ups_type_check(rig.state, rig.port, rig.notices, rig.codes, 0);
            rig.port.wait_seconds(0.3);
            sent_after_first = rig.sent.size();
            second = ups_type_check(rig.state, rig.port, rig.notices, rig.codes, 0);
        }), 0);
        EXPECT_EQ(first, r.type) << r.com1;
        EXPECT_EQ(second, r.type);
        EXPECT_EQ(rig.sent.size(), sent_after_first) << "a kept type sends nothing";
        EXPECT_EQ(rig.state.kept_port, 0);
    }
}

TEST(link_ups, an_unknown_ups_is_probed_again_and_another_port_is_checked_anew) {
    link_rig rig({"loop", "none", "none", "none"});
    int first = -2, again = -2, other = -2;
    size_t before_again = 0, before_other = 0;
    ASSERT_EQ(rig.run([&] {
        first = ups_type_check(rig.state, rig.port, rig.notices, rig.codes, 0);
        before_again = rig.sent.size();
        again = ups_type_check(rig.state, rig.port, rig.notices, rig.codes, 0);
        rig.state.ups_type = 0;  // as if a UPS had answered on COM1
        before_other = rig.sent.size();
        other = ups_type_check(rig.state, rig.port, rig.notices, rig.codes, 2);
    }), 0);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(again, -1);
    EXPECT_GT(before_other, before_again) << "probed again after Unknown UPS.";
    EXPECT_EQ(other, -1);
    EXPECT_GT(rig.sent.size(), before_other) << "another port is checked anew";
}

TEST(link_ups, the_load_query_and_the_d22_choice) {
    struct row {
        bool d16_percent;  // the UPS's "D 16" answer holds a "%"
        const char* com1;
        int type, load;
        bool d22;
    };
    const row rows[] = {
        {true, "ups:type0", 0, 45, false},
        {false, "ups:type0", 0, 45, true},
        {true, "ups:type1", 1, 45, false},
    };
    for (const row& r : rows) {
        link_rig rig({r.com1, "none", "none", "none"});
        rig.k.t.pc().com.far_end_as<sim::ups>(0)->set_d16_percent(r.d16_percent);
        int load = -2;
        ASSERT_EQ(rig.run([&] {
            rig.state.ups_type = int16_t(r.type);
            load = query_load(rig.state, rig.port);
        }, std::string("wait 20s\n")), 0);
        EXPECT_EQ(load, r.load) << r.com1;
        EXPECT_EQ(rig.state.use_d22, r.d22) << r.com1;
    }
}

TEST(link_ups, the_status_frame_comes_at_its_offset_for_both_types) {
    for (int type : {0, 1}) {
        link_rig rig({type ? "ups:type1" : "ups:type0", "none", "none", "none"});
        char frame[81] = {};
        int got = -1;
        ASSERT_EQ(rig.run([&] { got = request_status_frame(rig.port, type, frame); }, "wait 20s\n"), 0);
        EXPECT_EQ(got, 1) << type;
        EXPECT_TRUE(status_frame_valid(frame)) << frame;
    }
}

TEST(link_modem, dialling_ends_with_the_message_of_its_result_code) {
    struct row {
        const char* outcome;
        int linked;
        const char* message;
    };
    const row rows[] = {
        {"ups:type0", 1, "Link established."}, {"busy", 0, "Line busy."},
        {"no-dialtone", 0, "No dialtone."},     {"no-carrier", 0, "No answer."},
        {"silent", 0, "Communications failure."},
    };
    for (const row& r : rows) {
        link_rig rig({"modem", "none", "none", "none"});
        cnf_record cnf;
        cnf_set_defaults(cnf);
        std::strcpy(cnf.phone_number, "5551234");
        int linked = -1;
        std::string seen;
        ASSERT_EQ(rig.run([&] {
            crt::setvect(0x1B, crt::interrupt_handler([&](crt::regs&) {}));
            linked = dial_ups(rig.port, rig.notices, cnf);
        }, std::string("modem number 5551234 ") + r.outcome + "\nwait-screen \"" + r.message + "\" 60s\nwait 5s\n"), 0)
            << r.outcome;
        EXPECT_EQ(linked, r.linked) << r.outcome;
        EXPECT_NE(rig.sent.find("ATZ\\r"), std::string::npos);
        EXPECT_NE(rig.sent.find("ATE0Q0V0S7=30X4\\r"), std::string::npos);
        EXPECT_NE(rig.sent.find("ATDT5551234\\r"), std::string::npos) << rig.sent;
    }
}

TEST(link_modem, pulse_dialling_no_init_string_esc_and_no_number) {
    struct row {
        const char* init;
        int tone;
        const char* phone;
        const char* scenario;
        const char* message;
        const char* dial_line;  // null: nothing dialled
    };
    const row rows[] = {
        {"", 0, "5551234", "modem number 5551234 ups:type0\n", "Link established.", "ATDP5551234\\r"},
        {"ATZ", 1, "5551234", "modem number 5551234 silent\nwait 8s\nkey Esc\n", "Communications failure.",
         "ATDT5551234\\r"},
        {"ATZ", 1, "", "", "Phone number must be specified.", nullptr},
    };
    for (const row& r : rows) {
        link_rig rig({"modem", "none", "none", "none"});
        cnf_record cnf;
        cnf_set_defaults(cnf);
        std::strcpy(cnf.modem_init, r.init);
        cnf.dial_tone = int16_t(r.tone);
        std::strcpy(cnf.phone_number, r.phone);
        nanoseconds started = 0, ended = 0;
        ASSERT_EQ(rig.run([&] {
            started = crt::machine().now();
            dial_ups(rig.port, rig.notices, cnf);
            ended = crt::machine().now();
        }, std::string(r.scenario) + "wait-screen \"" + r.message + "\" 60s\nwait 5s\n"), 0) << r.message;
        if (r.dial_line) {
            EXPECT_NE(rig.sent.find(r.dial_line), std::string::npos) << rig.sent;
        } else {
            EXPECT_EQ(rig.sent.find("AT"), std::string::npos) << rig.sent;
        }
        if (!*r.init) {
            EXPECT_EQ(rig.sent.rfind("ATE0Q0V0S7=30X4\\r", 0), 0u) << "nothing before the set-up";
        }
        if (std::string(r.message) == "Communications failure.") {
            EXPECT_LT(double(ended - started) / ns_per_s, 20.0) << "Esc ended the 35-second wait";
        }
    }
}

TEST(link_modem, hanging_up_escapes_with_guard_times_and_sends_ath) {
    link_rig rig({"modem", "none", "none", "none"});
    ASSERT_EQ(rig.run([&] { hang_up(rig.port, rig.notices); }, "wait 10s\n"), 0);
    EXPECT_EQ(rig.sent, "+++ATH\\r");
}

}  // namespace
}  // namespace pc
