// The on-line session on a UPS cabled to COM1, both types: the bytes that
// start and end it, what is typed reaching the UPS, its answers in the window
// and the transcript saved as the window shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/shell/session_fixture.h"
#include "tests/support/code_points.h"

namespace pc {
namespace {

using namespace session_testing;

const char typed_at_the_session[] = "HELP\rF\rD 1\rABC\x08";
const char user_keys[] = "type \"HELP\\r\"\nwait 3s\ntype \"F\\r\"\nwait 3s\ntype \"D 1\\r\"\nwait 3s\n"
                         "type \"ABC\"\nwait 1s\nkey Backspace\nwait 2s\n";

struct ups_kind {
    const char* com1;
    const char* check;  // what the type check sent before the session
    const char* start;  // the session's first bytes
    const char* end;    // and its last
    const char* help;   // a line of the UPS's HELP
};
const ups_kind kinds[] = {
    {"ups:type0", "\x08\x03\rPW5173\rPR 79 1\rPW\r", "\r", "PW\r", "STATUS FRAME"},
    {"ups:type1", "\x08\x03\rPW5173\rPR 79 1\rPW\rE1\rE0\r", "E1\r\r", "E0\rP999=\r", "ECHO ON / OFF"},
};

TEST(shell_session, both_types_start_and_end_with_their_bytes_and_the_transcript_is_the_window) {
    for (const ups_kind& k : kinds) {
        testing::test_pc t([&](pc_config& c) {
            c.video = adapter_kind::cga;
            c.com[0] = k.com1;
        });
        line_watch com1;
        com1.attach(t.pc().m);
        std::string shown;
        std::string s = std::string(start_gridward) + open_session + "wait 5s\n" + user_keys +
                        "screen -\nkey Esc\nwait-screen \"Save the session\" 5s\nkey Enter\nwait 3s\n";
        ASSERT_EQ(t.run(s), 0) << k.com1 << ": " << t.failure() << t.pc().screen_text();
        std::string expected = std::string(k.check) + k.start + typed_at_the_session + k.end;
        ASSERT_EQ(com1.sent_text(), expected) << k.com1;

        size_t first = std::string(k.check).size(), last = com1.sent.size() - std::string(k.end).size();
        double started = com1.sent[first].at, stopped = com1.sent[last].at;
        std::string window = transcript_of(com1.received_between(started, stopped));
        EXPECT_NE(window.find(k.help), std::string::npos) << k.com1 << "\n" << window;
        EXPECT_NE(window.find("AB"), std::string::npos);
        EXPECT_EQ(window.find("ABC"), std::string::npos) << "the echoed backspace erased the C";
        EXPECT_EQ(t.read_file("GRIDWARD/SESSION.TXT"), window) << k.com1;
        // Pacing of a type-1 UPS: 0.06 s (2 ticks) after each character.
        if (std::string(k.start).size() > 1) {
            double gap = com1.sent[first + 1].at - com1.sent[first].at;
            EXPECT_GT(gap, 0.054) << "E, then 1 two ticks later";
            EXPECT_LT(gap, 0.115);
        }
    }
}

// The status frame line is 81 characters: wider than the 68 columns of the
// window. It wraps there as on a terminal; nothing moves sideways, and the
// saved and printed transcript keeps it whole.
TEST(shell_session, a_line_wider_than_the_window_wraps_and_the_transcript_keeps_it_whole) {
    std::string printout;
    testing::test_pc t([&](pc_config& c) {
        c.video = adapter_kind::ega;
        printout = c.drive_dir + "/../printer.txt";
        c.lpt[0] = "file:" + printout;
    });
    line_watch com1;
    com1.attach(t.pc().m);
    std::string s = std::string(start_gridward) + open_session + "wait 5s\ntype \"F\\r\"\nwait 3s\n" +
                    "snapshot " + t.host("session_wrapped.png") + "\nscreen " + t.host("window.txt") + "\n"
                    // Print, then Save (Left from Print).
                    "key Esc\nwait-screen \"Save the session\" 5s\nkey Tab Enter\nwait 3s\nkey Left Enter\nwait 3s\n";
    ASSERT_EQ(t.run(s), 0) << t.failure() << t.pc().screen_text();
    // The transcript: every line as it came, the frame line among them.
    std::string saved = t.read_file("GRIDWARD/SESSION.TXT");
    size_t first = std::string("\x08\x03\rPW5173\rPR 79 1\rPW\r").size();
    std::string sent = com1.sent_text();
    EXPECT_EQ(saved, transcript_of(com1.received_between(com1.sent[first].at, com1.sent[sent.rfind("PW\r")].at)));
    EXPECT_EQ(t.read_file("../printer.txt"), std::string(1, '\0') + saved + "\f");
    std::string frame_line;
    for (size_t at = 0, end; at < saved.size(); at = end + 2) {
        end = std::min(saved.find("\r\n", at), saved.size());
        if (end - at > 68) frame_line = saved.substr(at, end - at);
    }
    ASSERT_EQ(frame_line.size(), 81u) << saved;
    // The window, cells 6 to 73 of rows 4 to 19, when F had been answered: the
    // command at the window's first column, the frame in 68 and 13 characters,
    // the prompt at the first column again.
    std::vector<std::string> window;
    std::istringstream screen(t.read_file("window.txt"));
    int r = 0;
    for (std::string line; std::getline(screen, line); ++r) {
        if (r < 4 || r > 19) continue;
        // Cell by cell: a box character beside the window is more than a byte.
        std::u32string cells = testing::code_points(line);
        cells.resize(80, U' ');
        std::string row;
        for (char32_t c : cells.substr(6, 68)) row += c < 0x80 ? char(c) : '?';
        window.push_back(row);
    }
    ASSERT_EQ(window.size(), 16u);
    auto padded = [](const std::string& text) { return text + std::string(68 - text.size(), ' '); };
    auto at = std::find(window.begin(), window.end(), frame_line.substr(0, 68));
    ASSERT_NE(at, window.end()) << frame_line;
    ASSERT_NE(at, window.begin());
    ASSERT_NE(at + 1, window.end());
    EXPECT_EQ(at[-1].substr(0, 3), ">F ") << at[-1];
    EXPECT_EQ(at[1], padded(frame_line.substr(68))) << at[1];
    ASSERT_NE(at + 2, window.end());
    EXPECT_EQ(at[2].substr(0, 2), "> ") << at[2];
}

TEST(shell_session, a_right_or_middle_click_leaves_the_terminal_like_esc) {
    for (const char* button : {"right", "middle"}) {
        testing::test_pc t([](pc_config& c) { c.mouse = true; });
        line_watch com1;
        com1.attach(t.pc().m);
        std::string s = std::string(start_gridward) + open_session + "wait 5s\ntype \"HELP\\r\"\nwait 3s\n" +
                        "mouse 320 150 " + button + "\nwait-screen \"Save the session\" 5s\nkey Tab Tab Enter\nwait 2s\n"
                        "expect-no-screen \"Save the session\"\n";
        ASSERT_EQ(t.run(s), 0) << button << ": " << t.failure() << t.pc().screen_text();
        std::string sent = com1.sent_text();
        EXPECT_EQ(sent.substr(sent.size() - 8), "HELP\rPW\r") << button << ": the click sent nothing";
        EXPECT_FALSE(t.exists("GRIDWARD/SESSION.TXT"));
    }
}

}  // namespace
}  // namespace pc
