// The serial devices COM1-COM4 and AUX: their bytes reach the line through INT 14h,
// and a port that does not answer is a critical error of the device, never a
// write that seems to have worked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/crt/crt.h"
#include "tests/support/dos_calls.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

using testing::at_prompt;
using testing::test_pc;
namespace call = testing::dos_call;

const char* const critical_question = "Abort, Retry, Fail?";

int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// What the PC sent and received on COM1, as the trace has it (C-escaped).
struct com1_trace {
    std::string sent, received;
    explicit com1_trace(test_pc& t) {
        t.pc().m.log.listener = [this](const std::string& line) {
            for (auto [tag, into] : {std::pair{" COM1> \"", &sent}, std::pair{" COM1< \"", &received}}) {
                size_t at = line.find(tag);
                if (at != std::string::npos) *into += line.substr(at + 8, line.size() - at - 9);
            }
        };
    }
};

// MODE's part: INT 14h AH=00h sets the rate and frame of COM1.
void add_setcom(test_pc& t, uint8_t al) {
    t.add_program("SETCOM", [al](int, char**) {
        crt::regs r;
        r.ah = 0x00;
        r.al = al;
        r.dx = 0;
        crt::int86(0x14, &r, &r);
        return r.ah & 0x80 ? 1 : 0;
    });
}

TEST(dos_serial, copy_to_com1_puts_the_file_on_the_line) {
    struct row {
        const char* what;
        bool set_rate;
        bool ups_answers;
    };
    // The BIOS leaves the UART as it finds it: until a program sets 1200 8N1 the
    // bytes go out at the chip's own 9600 baud and five bits, and the UPS makes
    // nothing of them.
    for (row r : {row{"at 1200 8N1", true, true}, row{"at the chip's own rate", false, false}}) {
        test_pc t;
        com1_trace line(t);
        add_setcom(t, 0x83);
        testing::make_dirs(t.host(""), {"GRIDWARD"});
        t.write_file("GRIDWARD/ASK.TXT", "F\r");
        std::vector<std::string> lines = {"copy ask.txt com1"};
        if (r.set_rate) lines.insert(lines.begin(), "setcom");
        ASSERT_EQ(t.run(at_prompt(lines) + "wait 1s\n"), 0) << r.what << ": " << t.failure();
        EXPECT_NE(t.pc().screen_text().find("1 file(s) copied"), std::string::npos) << r.what << "\n"
                                                                                    << t.pc().screen_text();
        EXPECT_FALSE(t.exists("GRIDWARD/COM1")) << r.what;
        EXPECT_EQ(line.sent, "F\\r") << r.what;
        // The UPS echoes what it understood, then answers with its status frame.
        EXPECT_EQ(line.received.rfind("F\\r\\n ", 0) == 0, r.ups_answers) << r.what << ": " << line.received;
        if (!r.ups_answers) {
            EXPECT_EQ(line.received, "") << r.what;
        }
    }
}

TEST(dos_serial, a_port_that_is_not_there_is_a_write_fault) {
    struct row {
        const char* answers;
        const char* copy_says;  // null: the copy was aborted
        int questions;
    };
    const row rows[] = {
        {"f", "Write error", 1},
        {"rf", "Write error", 2},
        {"ii", "1 file(s) copied", 2},  // each of the two bytes dropped in turn
        {"a", nullptr, 1},
    };
    for (const row& r : rows) {
        test_pc t;  // COM1 only: COM2 does not exist
        testing::make_dirs(t.host(""), {"GRIDWARD"});
        t.write_file("GRIDWARD/ASK.TXT", "F\r");
        std::string scenario = "wait-prompt\ntype \"copy ask.txt com2\\r\"\n";
        for (const char* a = r.answers; *a; ++a)
            scenario += "wait-screen \"" + std::string(critical_question) + "\"\nwait 100ms\ntype \"" + *a + "\"\n";
        scenario += "wait-prompt 5s\n";
        ASSERT_EQ(t.run(scenario), 0) << r.answers << ": " << t.failure();
        std::string screen = t.pc().screen_text();
        EXPECT_NE(screen.find("Write fault error writing device COM2"), std::string::npos) << r.answers << "\n"
                                                                                          << screen;
        EXPECT_EQ(occurrences(screen, critical_question), r.questions) << r.answers << "\n" << screen;
        if (r.copy_says) {
            EXPECT_NE(screen.find(r.copy_says), std::string::npos) << r.answers << "\n" << screen;
        }
        if (!r.copy_says || std::string(r.copy_says) != "1 file(s) copied") {
            EXPECT_EQ(screen.find("1 file(s) copied"), std::string::npos) << r.answers << "\n" << screen;
        }
        EXPECT_FALSE(t.exists("GRIDWARD/COM2"));
    }
}

// Through INT 21h on a loopback plug. The 8250 holds one character, so each is
// read before the next is sent. A read ends at a Ctrl-Z, or when the line goes
// quiet after something came; a read that gets nothing, or a write to a port
// that is not there, meets the program's critical-error handler, and its "fail"
// makes the call fail.
TEST(dos_serial, aux_and_com_read_and_write_through_the_bios) {
    struct seen {
        uint8_t ah = 0;
        uint16_t di = 0;
        std::string device;
    };
    test_pc t([](pc_config& c) { c.com[0] = "loop"; });
    std::vector<seen> errors;
    std::string echoed, short_read, by_aux, nothing;
    int write_errors = 0, short_error = -1, read_error = 0, aux_error = 0, absent_error = 0;
    nanoseconds short_took = 0;
    add_setcom(t, 0xE3);  // 9600 8N1
    t.add_program("T", [&](int, char**) {
        crt::setvect(0x24, crt::interrupt_handler([&](crt::regs& r) {
            char name[9] = {};
            crt::movedata_from(name, far_ptr{r.bp, uint16_t(r.si + 10)}, 8);
            errors.push_back({r.ah, r.di, name});
            r.al = dos::critical_fail;
        }));
        uint16_t h = 0;
        std::string got;
        if (call::open("COM1", 2, h) == 0) {
            for (char c : std::string("ping")) {
                write_errors += call::write(h, std::string(1, c)) != 0;
                call::read(h, 1, got);
                echoed += got;
            }
            call::write(h, "q");
            nanoseconds start = t.pc().m.now();
            short_error = call::read(h, 4, short_read);
            short_took = t.pc().m.now() - start;
            read_error = call::read(h, 4, nothing);
            call::close(h);
        }
        // Handle 3 is AUX, which is COM1.
        call::write(3, "\x1A");
        call::read(3, 10, by_aux);
        aux_error = call::read(3, 10, got);
        if (call::open("COM3", 1, h) == 0) {
            absent_error = call::write(h, "x");
            call::close(h);
        }
        return 0;
    });
    ASSERT_EQ(t.run(at_prompt({"setcom", "t"})), 0) << t.failure();
    EXPECT_EQ(write_errors, 0);
    EXPECT_EQ(echoed, "ping");
    EXPECT_EQ(short_error, 0);
    EXPECT_EQ(short_read, "q") << "what came before the line went quiet";
    EXPECT_GE(short_took, ns_per_s) << "a second of quiet";
    EXPECT_EQ(read_error, dos::err_read_fault);
    EXPECT_EQ(nothing, "");
    EXPECT_EQ(by_aux, "\x1A") << "a Ctrl-Z ends the read at once";
    EXPECT_EQ(aux_error, dos::err_read_fault);
    EXPECT_EQ(absent_error, dos::err_write_fault);
    ASSERT_EQ(errors.size(), 3u);
    const uint8_t kind = dos::critical_device | dos::critical_writing;
    EXPECT_EQ(errors[0].ah & kind, dos::critical_device) << "reading a character device";
    EXPECT_EQ(errors[0].di, dos::critical_read_fault);
    EXPECT_EQ(errors[0].device, "COM1    ");
    EXPECT_EQ(errors[1].di, dos::critical_read_fault);
    EXPECT_EQ(errors[1].device, "AUX     ");
    EXPECT_EQ(errors[2].ah & kind, kind) << "writing a character device";
    EXPECT_EQ(errors[2].di, dos::critical_write_fault);
    EXPECT_EQ(errors[2].device, "COM3    ");
}

}  // namespace
}  // namespace pc
