// The parallel ports: INT 17h status bits for each kind of printer, switching by
// scenario, and PRN reaching DOS's critical-error path while LPT1 is not ready.
#include <gtest/gtest.h>

#include "pc/crt/crt.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

using crt::regs;

uint8_t int17(uint8_t function, uint8_t byte = 0) {
    regs r;
    r.ah = function;
    r.al = byte;
    r.dx = 0;
    crt::int86(0x17, &r, &r);
    return r.ah;
}

TEST(printer_status, int_17h_reports_each_kind_of_printer) {
    struct row {
        std::string spec;
        uint8_t status, after_write;
    };
    const row rows[] = {
        {"file", 0x90, 0x90},       // not busy and selected
        {"off", 0x08, 0x09},        // neither selected nor not busy; a write times out
        {"paper-out", 0x38, 0x39},  // out of paper
    };
    for (const row& r : rows) {
        std::string printed;
        testing::test_pc t([&](pc_config& c) { c.lpt[0] = r.spec == "file" ? "file:" + c.drive_dir + "/../OUT" : r.spec; });
        uint8_t status = 0, after = 0;
        t.add_program("STAT", [&](int, char**) {
            status = int17(2);
            after = int17(0, 'x');
            return 0;
        });
        ASSERT_EQ(t.run("wait-prompt\ntype \"stat\\r\"\nwait-prompt\n"), 0) << t.failure();
        EXPECT_EQ(status, r.status) << r.spec;
        EXPECT_EQ(after, r.after_write) << r.spec;
    }
}

TEST(printer_switching, a_scenario_switches_the_printer_and_only_an_on_printer_prints) {
    testing::test_pc t([](pc_config& c) { c.lpt[0] = "file:" + c.drive_dir + "/../OUT"; });
    std::vector<uint8_t> seen;
    t.add_program("PR", [&](int, char**) {
        seen.push_back(int17(2));
        int17(0, uint8_t('0' + seen.size()));
        return 0;
    });
    std::string s = "wait-prompt\n";
    for (const char* state : {"on", "off", "paper-out", "on"})
        s += std::string("printer LPT1 ") + state + "\ntype \"pr\\r\"\nwait-prompt\n";
    ASSERT_EQ(t.run(s), 0) << t.failure();
    EXPECT_EQ(seen, (std::vector<uint8_t>{0x90, 0x08, 0x38, 0x90}));
    EXPECT_EQ(t.read_file("../OUT"), "14");
}

TEST(printer_prn, a_printer_that_is_off_reaches_the_critical_error_handler_and_retry_prints) {
    testing::test_pc t([](pc_config& c) { c.lpt[0] = "file:" + c.drive_dir + "/../OUT"; });
    t.add_program("HELLO", [&](int, char**) {
        const char text[] = "HELLO";
        for (int i = 0; i < 5; ++i) crt::pokeb(crt::psp(), uint16_t(0x80 + i), uint8_t(text[i]));
        regs r;
        r.ah = 0x40;
        r.bx = 4;  // PRN
        r.cx = 5;
        r.ds = crt::psp();
        r.dx = 0x80;
        crt::intdos(&r, &r);
        return r.carry() ? 1 : 0;
    });
    // DOS asks; the printer is switched on; R retries.
    ASSERT_EQ(t.run("wait-prompt\nprinter LPT1 off\ntype \"hello\\r\"\nwait-screen \"Abort, Retry, Fail?\" 10s\n"
                    "expect-screen \"Not ready\"\nprinter LPT1 on\ntype \"r\"\nwait-prompt\n"),
              0)
        << t.failure();
    EXPECT_EQ(t.read_file("../OUT"), "HELLO");
}

}  // namespace
}  // namespace pc
