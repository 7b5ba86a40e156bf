// gwmacro against a stand-in for the resident monitor that answers the control
// interface and keeps a macro area in its own memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/tsr_control.h"
#include "pc/crt/crt.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

using crt::regs;

// The area is a word holding the key count, then one word per key. With 80 keys it takes 2 + 160 =
// 162 bytes, which fits between 0B00h and the end of the C0h paragraphs (0C00h bytes) that main
// keeps resident.
constexpr uint16_t area_offset = 0x0B00;

// Answers MUX_CHECK and MUX_GET_MACRO under identifier C3h; C0h belongs to
// another program that answers FFh without the signature.
class monitor_stand_in : public dos::program {
public:
    explicit monitor_stand_in(uint16_t& psp) : psp_out_(psp) {}
    int main(int, char**) override {
        psp_ = psp_out_ = crt::psp();
        // A count of zero means no macro; it is set before the interrupt is hooked, so a caller
        // can't be handed an area with a stray count.
        crt::poke(psp_, area_offset, 0);
        old_ = crt::getvect(0x2F);
        // The handler captures this and goes on using psp_ and old_ after main has returned, as
        // the program stays resident.
        crt::setvect(0x2F, crt::interrupt_handler([this](regs& r) {
            if (r.ah == 0xC0 && r.al == MUX_CHECK) {
                r.al = 0xFF;  // someone else's: no signature
            } else if (r.ah == 0xC3 && r.al == MUX_CHECK) {
                // C0h gives the same FFh in AL, so only the signature in DX and CX tells the
                // monitor from a stranger.
                r.al = 0xFF;
                r.dx = mux_signature_dx;
                r.cx = mux_signature_cx;
            } else if (r.ah == 0xC3 && r.al == MUX_GET_MACRO) {
                // DX:AX is the area's segment and offset. The handler never stores keys itself:
                // the caller writes the macro straight into this memory, where installed() reads
                // it back.
                r.dx = psp_;
                r.ax = area_offset;
            } else if (r.ah != 0xC3) {
                // Other identifiers go down the chain, C0h with any other function included; an
                // unknown function under C3h returns with its registers untouched.
                crt::chain_intr(old_, r);
            }
        }));
        crt::keep(0, 0xC0);
    }

private:
    // Refers to the test's own variable, which therefore has to outlive the program object.
    uint16_t& psp_out_;
    uint16_t psp_ = 0;
    far_ptr old_;
};

struct gwmacro_fixture : ::testing::Test {
    testing::test_pc t;
    // Filled in when MONITOR runs, so installed() has the right segment only after run().
    uint16_t monitor_psp = 0;
    void SetUp() override {
        t.add_program("MONITOR", [this] { return std::unique_ptr<dos::program>(new monitor_stand_in(monitor_psp)); },
                      0x200);
    }
    std::vector<uint16_t> installed() {
        memory& mem = t.pc().m.mem;
        uint32_t a = far_ptr{monitor_psp, area_offset}.linear();
        std::vector<uint16_t> keys;
        // Key i lies at 2 + 2 * i: the first at +2, the third at +6.
        for (int i = 0; i < mem.read16(a); ++i) keys.push_back(mem.read16(a + 2 + 2 * uint32_t(i)));
        return keys;
    }
    // Boots, makes the monitor resident, runs each command line and waits for the prompt.
    int run(const std::vector<std::string>& lines, const std::string& expect) {
        std::string s = "wait-prompt\ntype \"monitor\\r\"\nwait-prompt\n";
        // The line goes inside a quoted scenario string, so a backslash meant for the command line
        // must be escaped for the scenario as well as for C++.
        for (const auto& l : lines) s += "type \"" + l + "\\r\"\nwait-prompt\n";
        s += "expect-screen \"" + expect + "\"\n";
        return t.run(s);
    }
};

TEST_F(gwmacro_fixture, a_macro_text_after_the_slash_is_installed) {
    // Four backslashes here are two in the scenario and one as typed, so gwmacro gets \S and
    // installs a space (20h); ^[ becomes 1Bh and ^M 0Dh, eight keys in all.
    ASSERT_EQ(run({"gwmacro /^[^[\\\\SEXIT^M"}, "* Shutdown macro installed *"), 0) << t.failure();
    EXPECT_EQ(installed(), (std::vector<uint16_t>{0x1B, 0x1B, 0x20, 'E', 'X', 'I', 'T', 0x0D}));
    EXPECT_EQ(t.pc().k.last_exit_code() & 0xFF, 0);
}

TEST_F(gwmacro_fixture, a_slash_alone_removes_the_macro) {
    // ABC goes in first because the area starts out empty, and a removal that did nothing would
    // otherwise pass.
    ASSERT_EQ(run({"gwmacro /ABC", "gwmacro /"}, "* Shutdown macro removed *"), 0) << t.failure();
    EXPECT_TRUE(installed().empty());
}

TEST_F(gwmacro_fixture, macro_files_come_from_the_program_directory_in_text_mode) {
    struct row {
        std::string contents;
        std::vector<uint16_t> keys;
    };
    // Explicit lengths keep the NUL inside the string, and the split literal stops \x1A from
    // taking C and D as further hex digits. In the first row ^M gives 0Dh, while text mode turns
    // the CR LF pair into a single 0Ah.
    const row rows[] = {
        {std::string("EXIT^M\r\n", 8), {'E', 'X', 'I', 'T', 0x0D, 0x0A}},  // an editor's line end
        {std::string("AB\0CD", 5), {'A', 'B'}},                            // the text ends at its NUL
        {std::string("AB\x1A" "CD", 5), {'A', 'B'}},                       // Ctrl-Z ends the data
        {std::string(200, 'x'), {}},                                        // 160 bytes are read: too many keys
    };
    for (const row& r : rows) {
        // A new machine for each row, so no macro from the row before can be mistaken for this
        // one's.
        testing::test_pc tt;
        uint16_t psp = 0;
        tt.add_program("MONITOR", [&] { return std::unique_ptr<dos::program>(new monitor_stand_in(psp)); }, 0x200);
        ::mkdir(tt.host("GRIDWARD").c_str(), 0755);
        tt.write_file("GRIDWARD/SHUT.GWM", r.contents);
        // Started from another directory: the file is still found beside the program.
        ASSERT_EQ(tt.run("wait-prompt\ntype \"monitor\\r\"\nwait-prompt\ntype \"cd \\\\\\r\"\nwait-prompt\n"
                         "type \"gwmacro SHUT\\r\"\nwait-prompt\n"),
                  0)
            << tt.failure();
        memory& mem = tt.pc().m.mem;
        uint32_t a = far_ptr{psp, area_offset}.linear();
        std::vector<uint16_t> keys;
        for (int i = 0; i < mem.read16(a); ++i) keys.push_back(mem.read16(a + 2 + 2 * uint32_t(i)));
        EXPECT_EQ(keys, r.keys) << r.contents.substr(0, 10);
        // Picks out the row that is too long. Its keys stay empty because the refused macro leaves
        // the count at the zero the monitor began with.
        if (r.contents.size() == 200) {
            EXPECT_NE(tt.pc().screen_text().find("Macro too long: more than 80 keys."), std::string::npos);
            EXPECT_EQ(tt.pc().k.last_exit_code() & 0xFF, 1);
        }
    }
}

TEST_F(gwmacro_fixture, an_empty_file_removes_the_macro) {
    ::mkdir(t.host("GRIDWARD").c_str(), 0755);
    // The file holds one NUL byte, so its text ends before the first key.
    t.write_file("GRIDWARD/EMPTY.GWM", std::string("\0", 1));
    ASSERT_EQ(run({"gwmacro /XY", "gwmacro EMPTY"}, "* Shutdown macro removed *"), 0) << t.failure();
    EXPECT_TRUE(installed().empty());
}

TEST_F(gwmacro_fixture, errors_say_what_is_wrong_and_end_with_status_1) {
    struct row {
        std::string line, message;
    };
    const row rows[] = {
        {"gwmacro NOSUCH", "Unable to open macro file."},
        {"gwmacro", "Usage: gwmacro { /macro | filename }."},
    };
    for (const row& r : rows) {
        testing::test_pc tt;
        uint16_t psp = 0;
        tt.add_program("MONITOR", [&] { return std::unique_ptr<dos::program>(new monitor_stand_in(psp)); }, 0x200);
        // AB is installed first, so a failing command that cleared or overwrote the area would
        // show as a count other than 2.
        ASSERT_EQ(tt.run("wait-prompt\ntype \"monitor\\r\"\nwait-prompt\ntype \"gwmacro /AB\\r\"\nwait-prompt\n"
                         "type \"" + r.line + "\\r\"\nwait-prompt\nexpect-screen \"" + r.message + "\"\n"),
                  0)
            << tt.failure();
        EXPECT_EQ(tt.pc().k.last_exit_code() & 0xFF, 1) << r.line;
        // What was installed before stays.
        EXPECT_EQ(tt.pc().m.mem.read16(far_ptr{psp, area_offset}), 2) << r.line;
    }
}

TEST(gwmacro_alone, without_the_monitor_it_says_so_even_without_an_argument) {
    // Without an argument the usage message would also apply; its absence shows that the check for
    // the monitor comes first.
    for (const char* line : {"gwmacro", "gwmacro /ABC"}) {
        testing::test_pc t;
        ASSERT_EQ(t.run(std::string("wait-prompt\ntype \"") + line +
                        "\\r\"\nwait-prompt\nexpect-screen \"ZOLVAN GridWard is not resident.\"\n"
                        "expect-no-screen \"Usage\"\n"),
                  0)
            << t.failure();
        EXPECT_EQ(t.pc().k.last_exit_code() & 0xFF, 1);
    }
}

}  // namespace
}  // namespace pc
