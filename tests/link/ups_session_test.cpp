// The UPS session on its own: the port it chooses and refuses, and what it sends
// and shows from the start of a use to its end on the cable and through the
// modem, the port closed again on every way out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/cnf_record.h"
#include "link/ups_session.h"
#include "tests/kit/kit_fixture.h"

namespace pc {
namespace {

using namespace gridward;

// A program with the kit open, a tick hook doing the serial step, and a session
// whose messages are kept instead of shown; what the PC sent on COM1 is kept
// C-escaped, as traced.
struct session_rig {
    explicit session_rig(std::array<std::string, 4> com)
        : k({adapter_kind::ega, KIT_DRIVER_COLOR_TEXT, false, [com](pc_config& c) { c.com = com; }}) {
        cnf_set_defaults(cnf);
        k.t.pc().m.log.listener = [this](const std::string& line) {
            size_t at = line.find(" COM1> \"");
            if (at != std::string::npos) sent += line.substr(at + 8, line.size() - at - 9);
        };
        notices.data = this;
        notices.message_box = [](void* data, const char* text, int) {
            static_cast<session_rig*>(data)->shown.push_back(text);
        };
        notices.show_popup = [](void*, const char*) -> kit_window* { return nullptr; };
        notices.remove_popup = [](void*, kit_window*) {};
    }
    int run(std::function<void(ups_session&)> body, const std::string& scenario) {
        return k.run([this, body] {
            far_ptr old = crt::getvect(0x1C);
            crt::setvect(0x1C, crt::interrupt_handler([this, old](crt::regs& r) {
                crt::chain_intr(old, r);
                tick_step(ticks);
            }));
            ups_session session(ticks, cnf, "C:\\GRIDWARD\\", notices);
            body(session);
            open_at_end = session.port().is_open();
            crt::setvect(0x1C, old);
        }, scenario);
    }
    testing::kit_pc k;
    tick_counters ticks;
    cnf_record cnf;
    link_notices notices;
    std::vector<std::string> shown;
    std::string sent;
    int open_at_end = -1;
};

// One use as the monitor makes it: the checks, the dialling, the type check
// around one exchange, the end.
void monitor_use(ups_session& s, int& type) {
    s.choose_port();
    if (!s.port_usable() || !s.modem_allowed()) return;
    if (!s.dial()) {
        s.close();
        return;
    }
    s.begin_exchange();
    type = s.wake_and_check_type();
    s.end_exchange();
    s.close();
}

TEST(link_ups_session, each_way_through_a_use_ends_with_the_port_closed) {
    struct row {
        const char* name;
        std::array<std::string, 4> com;
        int com_flag, modem;  // the configured port (1..4, 0: a flag no port has), the modem
        const char* scenario;
        int type;
        std::vector<std::string> shown;
        const char* sent_first;  // what the use starts with on COM1
        bool hung_up;
    };
    const row rows[] = {
        {"cable", {"ups:type0", "none", "none", "none"}, 1, 0, "wait 10s\n", 0, {}, "\\x08\\x03\\r", false},
        {"modem", {"modem", "none", "none", "none"}, 1, 1, "modem number 5551234 ups:type1\nwait 60s\n", 1,
         {"Link established."}, "ATZ", true},
        {"busy", {"modem", "none", "none", "none"}, 1, 1, "modem number 5551234 busy\nwait 60s\n", -2,
         {"Line busy."}, "ATZ", false},
        {"absent", {"ups:type0", "none", "none", "none"}, 3, 0, "wait 1s\n", -2, {"COM3 not found."}, "", false},
        {"invalid", {"ups:type0", "none", "none", "none"}, 0, 0, "wait 1s\n", -2, {"Invalid serial port number."}, "",
         false},
    };
    for (const row& r : rows) {
        session_rig rig(r.com);
        rig.cnf.com1 = r.com_flag == 1;
        rig.cnf.com3 = r.com_flag == 3;
        rig.cnf.com4 = r.com_flag == 0 ? 2 : 0;  // a damaged record: port index 6
        rig.cnf.link_modem = int16_t(r.modem);
        rig.cnf.link_direct = int16_t(!r.modem);
        std::strcpy(rig.cnf.phone_number, "5551234");
        int type = -2;
        ASSERT_EQ(rig.run([&](ups_session& s) { monitor_use(s, type); }, r.scenario), 0) << r.name;
        EXPECT_EQ(type, r.type) << r.name;
        EXPECT_EQ(rig.shown, r.shown) << r.name;
        EXPECT_EQ(rig.sent.rfind(r.sent_first, 0), 0u) << r.name << ": " << rig.sent;
        if (!*r.sent_first) {
            EXPECT_EQ(rig.sent, "") << r.name;
        }
        EXPECT_EQ(rig.sent.find("+++ATH\\r") != std::string::npos, r.hung_up) << r.name << ": " << rig.sent;
        EXPECT_EQ(rig.open_at_end, 0) << r.name;
    }
}

}  // namespace
}  // namespace pc
