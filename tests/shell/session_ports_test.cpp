// The port checks of the on-line session: a port the BIOS does not list, a
// port number out of range from the configuration or from a resident, and the
// session through the simulated modem.
#include <gtest/gtest.h>

#include <cstring>

#include "common/tsr_control.h"
#include "pc/crt/crt.h"
#include "tests/shell/session_fixture.h"

namespace pc {
namespace {

using namespace session_testing;

// Each row boots a PC of its own and opens the session. Three seconds after the row's message
// appears it must be gone, with "Session with UPS" on the screen and not one byte sent on COM1.
TEST(shell_session_ports, refused_ports_say_why_and_send_nothing) {
    struct row {
        const char* what;
        // Go unchanged into the configuration. A 1 picks that port, so 0, 0, 1 asks for COM3; the
        // 4 in com2 is refused as a number, not reported as a port not found.
        int16_t com1, com2, com3;
        const char* message;
    };
    const row rows[] = {
        {"COM3 configured, not fitted", 0, 0, 1, "COM3 not found."},
        {"a port flag of 4", 0, 4, 0, "Invalid serial port number."},
    };
    for (const row& r : rows) {
        testing::test_pc t([](pc_config& c) { c.video = adapter_kind::cga; });
        write_cnf(t, [&](cnf_record& c) {
            c.com1 = r.com1;
            c.com2 = r.com2;
            c.com3 = r.com3;
        });
        line_watch com1;
        com1.attach(t.pc().m);
        std::string s = std::string(start_gridward) + open_session + "wait-screen \"" + r.message +
                        "\" 3s\nwait 3s\nexpect-no-screen \"" + r.message + "\"\nexpect-screen \"Session with UPS\"\n";
        ASSERT_EQ(t.run(s), 0) << r.what << ": " << t.failure() << t.pc().screen_text();
        EXPECT_EQ(com1.sent_text(), "") << r.what;
    }
}

// A resident of the monitor's signature that reports a port that cannot be.
class odd_resident : public dos::program {
public:
    // The counter belongs to the test and is written from the interrupt handler after main has
    // ended, so it must outlive the PC's run.
    explicit odd_resident(int* resumed) : resumed_(resumed) {}
    int main(int, char**) override {
        // Read before the new vector is set, because calls with AH other than C3h are passed on to
        // the old handler.
        old_ = crt::getvect(0x2F);
        crt::setvect(0x2F, crt::interrupt_handler([this](crt::regs& r) {
            if (r.ah != 0xC3) return crt::chain_intr(old_, r);
            if (r.al == MUX_CHECK) {
                r.al = 0xFF;
                r.dx = mux_signature_dx;
                r.cx = mux_signature_cx;
            } else if (r.al == MUX_GET_PORT) {
                // 9 is the port that cannot be. The session asks for it, must refuse it, and still
                // has the resident to wake.
                r.ax = 9;
            } else if (r.al == MUX_SUSPEND) {
                r.ax = 1;
            } else if (r.al == MUX_RESUME) {
                ++*resumed_;
            }
        }));
        // Stays in memory: gridward is started from the prompt afterwards and must still find the
        // handler on interrupt 2Fh.
        crt::keep(0, 0x100);
    }

private:
    int* resumed_;
    far_ptr old_;
};

TEST(shell_session_ports, a_resident_port_out_of_range_is_refused_and_the_resident_reactivated) {
    testing::test_pc t([](pc_config& c) { c.video = adapter_kind::cga; });
    write_cnf(t);
    int resumed = 0;
    t.add_program("ODDTSR", [&resumed] { return std::make_unique<odd_resident>(&resumed); });
    line_watch com1;
    com1.attach(t.pc().m);
    std::string s = "wait-prompt\ntype \"oddtsr\\r\"\nwait-prompt\n" + std::string(start_gridward) + open_session +
                    "wait-screen \"GridWard TSR suspended!\" 3s\nwait-screen \"Invalid serial port number.\" 5s\n"
                    "wait-screen \"GridWard TSR reactivated!\" 5s\n";
    ASSERT_EQ(t.run(s), 0) << t.failure() << t.pc().screen_text();
    // Exactly one resume: the refusal comes after the suspension, so this way out has to undo it,
    // and not twice.
    EXPECT_EQ(resumed, 1);
    EXPECT_EQ(com1.sent_text(), "");
}

TEST(shell_session_ports, through_the_modem_dialled_then_hung_up) {
    testing::test_pc t([](pc_config& c) {
        c.video = adapter_kind::cga;
        c.com[0] = "modem";
    });
    write_cnf(t, [](cnf_record& c) {
        c.link_direct = 0;
        c.link_modem = 1;
        std::strcpy(c.modem_init, "");
        std::strcpy(c.phone_number, "5551234");
    });
    line_watch com1;
    com1.attach(t.pc().m);
    // The modem learns the number before gridward starts; it must match phone_number above, which
    // is what ATDT dials.
    std::string s = "modem number 5551234 ups:type1\n" + std::string(start_gridward) + open_session +
                    "wait-screen \"Link established.\" 60s\nwait 8s\ntype \"HELP\\r\"\nwait 3s\n"
                    "expect-screen \"ECHO ON / OFF\"\nkey Esc\nwait-screen \"Save the session\" 5s\nkey Tab Tab Enter\n"
                    "wait-screen \"Disconnecting...\" 10s\nwait 5s\n";
    ASSERT_EQ(t.run(s), 0) << t.failure() << t.pc().screen_text();
    std::string sent = com1.sent_text();
    // The wanted order is set-up, dialling, wake-up, the start bytes E1 with the typed HELP, then
    // the stop bytes and the hang-up. The one HELP typed ends the first pattern and begins the
    // last.
    size_t dial = sent.find("ATDT5551234\r"), wake = sent.find("\x08\x03\r"), first = sent.find("E1\r\rHELP\r"),
           last = sent.find("HELP\rE0\rP999=\r+++ATH\r");
    EXPECT_EQ(sent.find("ATE0Q0V0S7=30X4\r"), 0u) << sent;
    EXPECT_NE(dial, std::string::npos) << sent;
    EXPECT_LT(dial, wake);
    EXPECT_LT(wake, first) << sent;
    EXPECT_NE(last, std::string::npos) << sent;
    // The closing string is 21 bytes long; if it ends where the sent text ends, nothing followed
    // the hang-up.
    EXPECT_EQ(sent.size(), last + std::strlen("HELP\rE0\rP999=\r+++ATH\r")) << sent;
}

}  // namespace
}  // namespace pc
