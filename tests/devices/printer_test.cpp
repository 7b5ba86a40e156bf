// The parallel ports: INT 17h status bits for each kind of printer, switching by
// scenario, PRN reaching DOS's critical-error path while LPT1 is not ready, and a
// printer file the host cannot write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "pc/crt/crt.h"
#include "tests/support/file_size_limit.h"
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

// A printer file the host cannot write is a printer with an I/O error, never a
// ready printer that loses the bytes: a write that fails says so in its own
// status, and so does every status after it; gwpc tells once what failed, and
// again only after the printer was switched on again and failed again.
TEST(printer_host_failure, a_file_that_cannot_be_written_is_a_printer_error_told_once) {
    char tmpl[] = "/tmp/gwpc_lpt_XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    std::ofstream(dir + "/plain") << "a file, no folder";
    ::mkdir((dir + "/locked").c_str(), 0555);
    struct row {
        const char* what;
        std::string path;
        std::string reason;
        // INT 17h: status, a write, status, a write.
        std::vector<uint8_t> statuses;
    };
    std::vector<row> rows = {
        // The file opens; its writes fail.
        {"a full device", "/dev/full", "No space left on device", {0x90, 0x18, 0x18, 0x19}},
        // Nothing opens: the printer is in error from its first status.
        {"a folder that is a file", dir + "/plain/OUT", "Not a directory", {0x18, 0x19, 0x18, 0x19}},
        {"a read-only folder", dir + "/locked/OUT", "Permission denied", {0x18, 0x19, 0x18, 0x19}},
    };
    for (const row& r : rows) {
        if (r.path == "/dev/full" && ::access("/dev/full", W_OK) != 0) {
            std::fprintf(stderr, "skipped: this host has no /dev/full\n");
            continue;
        }
        if (r.path.find("/locked/") != std::string::npos && ::access((dir + "/locked").c_str(), W_OK) == 0) {
            std::fprintf(stderr, "skipped: a read-only folder is writable here (root)\n");
            continue;
        }
        testing::test_pc t([&](pc_config& c) { c.lpt[0] = "file:" + r.path; });
        std::vector<std::string> notices;
        t.pc().notice = [&](const std::string& line) { notices.push_back(line); };
        std::vector<uint8_t> seen;
        t.add_program("PR", [&](int, char**) {
            seen.push_back(int17(2));
            seen.push_back(int17(0, 'x'));
            seen.push_back(int17(2));
            seen.push_back(int17(0, 'y'));
            return 0;
        });
        ASSERT_EQ(t.run("wait-prompt\ntype \"pr\\r\"\nwait-prompt\n"), 0) << t.failure();
        EXPECT_EQ(seen, r.statuses) << r.what;
        ASSERT_EQ(notices.size(), 1u) << r.what;
        EXPECT_NE(notices[0].find("LPT1: cannot "), std::string::npos) << notices[0];
        EXPECT_NE(notices[0].find(r.path), std::string::npos) << notices[0];
        EXPECT_NE(notices[0].find(r.reason), std::string::npos) << notices[0];
        // Switched on again, it tries again: the same failure is told again.
        ASSERT_EQ(t.run("printer LPT1 on\nwait-prompt\ntype \"pr\\r\"\nwait-prompt\n"), 0) << t.failure();
        EXPECT_EQ(notices.size(), 2u) << r.what;
    }
    ::chmod((dir + "/locked").c_str(), 0755);
    std::remove((dir + "/plain").c_str());
    ::rmdir((dir + "/locked").c_str());
    ::rmdir(dir.c_str());
}

// A disk that fills while printing: the bytes before it are in the file, the
// byte that does not fit is the printer's error, and the printer stays in error.
TEST(printer_host_failure, a_disk_that_fills_stops_the_printer_with_an_error) {
    testing::test_pc t([](pc_config& c) { c.lpt[0] = "file:" + c.drive_dir + "/../OUT"; });
    std::string error;
    ASSERT_TRUE(t.pc().prepare_drive(error)) << error;
    t.write_file("../OUT", std::string(90, '.'));
    std::vector<std::string> notices;
    t.pc().notice = [&](const std::string& line) { notices.push_back(line); };
    std::vector<uint8_t> seen;
    t.add_program("PR", [&](int, char**) {
        for (char c : std::string("0123456789ABCDEF")) seen.push_back(int17(0, uint8_t(c)));
        return 0;
    });
    {
        testing::file_size_limit full(100);
        ASSERT_EQ(t.run("wait-prompt\ntype \"pr\\r\"\nwait-prompt\n"), 0) << t.failure();
    }
    std::vector<uint8_t> want(10, 0x90);
    want.push_back(0x18);                // the eleventh byte does not fit
    want.insert(want.end(), 5, 0x19);    // and the printer is in error after it
    EXPECT_EQ(seen, want);
    EXPECT_EQ(t.read_file("../OUT"), std::string(90, '.') + "0123456789");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("File too large"), std::string::npos) << notices[0];
}

}  // namespace
}  // namespace pc
