// The screen print: the black-and-white conversion with the callers' masks, the
// printer stream byte for byte, and the print from a graphics screen in a PC:
// the form, the choice kept for the run, printers that are not ready, help.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "analysis/print_screen.h"
#include "pc/front/png.h"
#include "tests/analysis/print_room.h"

namespace pc {
namespace {

using namespace gridward;
using print_test::open_graphs;
using print_test::pick;
using print_test::print_with;

using bitmap = uint8_t[print_rows][print_row_bytes];

std::string stream_of(const bitmap& bits) {
    std::string out;
    send_print_stream(bits, [](void* data, uint8_t b) { static_cast<std::string*>(data)->push_back(char(b)); }, &out);
    return out;
}

// The planes of a line whose 80 bytes each hold 8 pixels of `colour`.
void planes_of(int colour, uint8_t planes[GFX_PLANES][GFX_PLANE_LINE_BYTES]) {
    for (int k = 0; k < GFX_PLANES; ++k) std::memset(planes[k], (colour >> k) & 1 ? 0xFF : 0x00, GFX_PLANE_LINE_BYTES);
}

TEST(print_screen_stream, a_few_known_pixels_give_the_hand_computed_bytes) {
    static bitmap bits = {};
    bits[0][0] = 0x80;    // x 0 on the top row of band 0
    bits[7][0] = 0x80;    // x 0 on its bottom row
    bits[8][79] = 0x01;   // x 639 on the top row of band 1
    bits[311][40] = 0x10; // x 323 on the last row of the last band
    std::string s = stream_of(bits);

    const std::string head = std::string("\x1b@\n\n", 4) + std::string(32, ' ') + "POWER ANALYSIS\r\n\n";
    const std::string band_start = std::string("\r\n\t    \x1bL\x80\x02", 11);
    const std::string band_end = std::string("\x1b" "A\x08\x1b" "2\x1b" "A\x08", 8);
    const std::string tail = std::string("\r\n\n\n\n\n\n\n\t    NOTES:\r\n\x0c\x1b@", 24);
    std::string want = head;
    for (int band = 0; band < 39; ++band) {
        std::string columns(640, '\0');
        if (band == 0) columns[0] = char(0x81);   // bit 7 the top row, bit 0 the bottom row
        if (band == 1) columns[639] = char(0x80);
        if (band == 38) columns[323] = char(0x01);
        want += band_start + columns + band_end;
    }
    want += tail;
    ASSERT_EQ(s.size(), want.size());
    EXPECT_EQ(s.size(), 53u + 39u * 659u + 24u);
    for (size_t i = 0; i < s.size(); ++i) ASSERT_EQ(uint8_t(s[i]), uint8_t(want[i])) << "byte " << i;
}

TEST(print_screen_conversion, colours_rows_and_the_callers_masks) {
    struct row {
        int colour, row, caller;
        uint8_t byte0, byte8, byte9, byte26, byte53, byte70, byte71, byte79;
        const char* what;
    };
    const row rows[] = {
        // The graphs: colours 4 to 7 are black.
        {4, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, "red on row 0: no mask yet"},
        {7, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, "grey on row 0 from the detail"},
        {12, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, "light red is white"},
        {3, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, "cyan is white"},
        {15, 283, 0, 0, 0, 0, 0, 0, 0, 0, 0, "white on the last graph row"},
        // The bottom strip: colours 0, 1, 4, 5 are black.
        {1, 284, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, "blue in the strip"},
        {0, 311, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, "black in the strip"},
        {7, 300, 0, 0, 0, 0, 0, 0, 0, 0, 0, "grey in the strip is white"},
        {14, 300, 0, 0, 0, 0, 0, 0, 0, 0, 0, "yellow in the strip is white"},
        // The overview blanks bytes 26 and 53 on rows 1 to 276 but 137.
        {4, 1, 0, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, "overview, first masked row"},
        {4, 276, 0, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, "overview, last masked row"},
        {4, 137, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, "overview, row 137 is kept"},
        {4, 277, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, "overview, below the mask"},
        // The detail graph blanks bytes 0 to 8 and 71 to 79; row 137 gets two marks.
        {4, 1, 1, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, "detail, first masked row"},
        {6, 276, 1, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, "detail, last masked row"},
        {5, 137, 1, 0x80, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, "detail, the marks on a black row"},
        {0, 137, 1, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, "detail, the marks on a white row"},
        {4, 277, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, "detail, below the mask"},
    };
    for (const row& r : rows) {
        uint8_t planes[GFX_PLANES][GFX_PLANE_LINE_BYTES], bits[print_row_bytes];
        planes_of(r.colour, planes);
        print_row_bits(planes, r.row, r.caller, bits);
        const int at[] = {0, 8, 9, 26, 53, 70, 71, 79};
        const uint8_t want[] = {r.byte0, r.byte8, r.byte9, r.byte26, r.byte53, r.byte70, r.byte71, r.byte79};
        for (int i = 0; i < 8; ++i) EXPECT_EQ(bits[at[i]], want[i]) << r.what << ", byte " << at[i];
    }
    // Bit for bit: pixel x = 8 i + b is bit 7 - b of byte i.
    uint8_t planes[GFX_PLANES][GFX_PLANE_LINE_BYTES] = {}, bits[print_row_bytes];
    planes[2][10] = 0x41;  // colour 4 at x 81 and x 87
    planes[3][10] = 0x01;  // x 87 is colour 12
    print_row_bits(planes, 50, 0, bits);
    EXPECT_EQ(bits[10], 0x40);
}

TEST(print_screen_choice, the_port_and_the_ready_status) {
    struct port_row {
        int16_t lpt1, lpt2, lpt3;
        int port;
    };
    for (const port_row& r : {port_row{1, 0, 0, 0}, port_row{0, 1, 0, 1}, port_row{0, 0, 1, 2}, port_row{0, 1, 1, 1},
                              port_row{0, 0, 0, 0}}) {
        print_choice c;
        c.print_lpt1 = r.lpt1;
        c.print_lpt2 = r.lpt2;
        c.print_lpt3 = r.lpt3;
        EXPECT_EQ(print_port(c), r.port) << r.lpt1 << r.lpt2 << r.lpt3;
    }
    struct status_row {
        uint8_t status;
        int ready;
    };
    const status_row statuses[] = {
        {0x90, 1}, {0xD0, 1}, {0x10, 0}, {0x80, 0}, {0x91, 0}, {0x98, 0}, {0xB0, 0}, {0x08, 0}, {0x38, 0}, {0x00, 0},
    };
    for (const status_row& r : statuses) EXPECT_EQ(printer_ready(r.status), r.ready) << int(r.status);
    print_choice first;
    EXPECT_EQ(first.print_lpt1, 1);
    EXPECT_EQ(first.print_to_file, 0);
    EXPECT_STREQ(first.print_file_name, "GRIDWARD");
}

// ---- in a PC ----

std::string host_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// What the print of the screen the room drew must send, worked out from its pixels.
std::string expected_print(int caller) {
    const std::vector<int>& px = print_test::drawn_screen();
    static bitmap bits;
    std::memset(bits, 0, sizeof bits);
    for (int n = 0; n < print_rows; ++n)
        for (int x = 0; x < 640; ++x) {
            int c = px[size_t((38 + n) * 640 + x)];
            bool black = n < 284 ? (c & 4) && !(c & 8) : !(c & 2) && !(c & 8);
            bool masked = n >= 1 && n <= 276 &&
                          (caller == 0 ? n != 137 && (x / 8 == 26 || x / 8 == 53) : x < 72 || x >= 568);
            if (masked) black = caller == 1 && n == 137 && (x == 0 || x == 639);
            if (black) bits[n][x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    return stream_of(bits);
}

std::string root_of(const pc_config& c) { return c.drive_dir.substr(0, c.drive_dir.size() - 2); }

struct print_pc {
    testing::test_pc t;
    int bells = 0;
    explicit print_pc(std::function<void(pc_config&)> tweak) : t(std::move(tweak)) {
        print_test::add_gridward(t);
        t.pc().m.log.listener = [this](const std::string& line) {
            // Bells once the graphs are up; start-up rings its own on a first run.
            if (line.find(" BEL") != std::string::npos && std::stod(line) > 6.0) ++bells;
        };
    }
    std::string lpt(int n) const { return t.root() + "/lpt" + std::to_string(n) + ".prn"; }
    int run(const std::string& s) { return t.run(s + "key Esc\nwait 1s\n"); }
};

// LPT1 to LPT3 print into lpt1.prn ... beside drive C:.
void file_printers(pc_config& c) {
    for (int i = 0; i < 3; ++i) c.lpt[size_t(i)] = "file:" + root_of(c) + "/lpt" + std::to_string(i + 1) + ".prn";
}

const std::string accept_lpt1_keys = print_with(pick(0, 6));

TEST(print_screen_pc, the_overview_and_the_detail_print_what_the_screen_shows) {
    for (int caller : {0, 1}) {
        print_pc p(file_printers);
        ASSERT_EQ(p.run(open_graphs(caller) + accept_lpt1_keys), 0) << p.t.failure() << p.t.pc().screen_text();
        std::string printed = host_file(p.lpt(1)), want = expected_print(caller);
        ASSERT_EQ(printed.size(), want.size()) << caller;
        EXPECT_TRUE(printed == want) << caller;
        EXPECT_EQ(p.bells, 0);
        EXPECT_EQ(host_file(p.lpt(2)), "");
        // The picture has something on it to recognise: the frames and curves are dots.
        EXPECT_GT(std::count(printed.begin(), printed.end(), '\0'), 10000);
        EXPECT_LT(std::count(printed.begin(), printed.end(), '\0'), 24000);
    }
}

TEST(print_screen_pc, a_printer_that_is_not_ready_only_rings_the_bell) {
    struct row {
        const char* lpt1;
        const char* scenario;  // before Alt-P
        const char* what;
    };
    const row rows[] = {
        {"off", "", "configured off"},
        {"paper-out", "", "out of paper"},
        {"none", "", "absent"},
        {"file", "printer LPT1 off\n", "switched off"},
        {"file", "printer LPT1 paper-out\n", "switched out of paper"},
    };
    for (const row& r : rows) {
        print_pc p([&](pc_config& c) {
            file_printers(c);
            if (std::string(r.lpt1) != "file") c.lpt[0] = r.lpt1;
        });
        ASSERT_EQ(p.run(open_graphs(0) + r.scenario + accept_lpt1_keys + "expect-screen \"TEST GRAPHS\"\n"), 0)
            << r.what << ": " << p.t.failure();
        EXPECT_EQ(p.bells, 1) << r.what;
        EXPECT_EQ(host_file(p.lpt(1)), "") << r.what;
    }
    // Cancel and Esc neither print nor ring.
    for (const char* keys : {"key Esc", "key Tab Tab Tab Tab Tab 0x4605"}) {
        print_pc p(file_printers);
        ASSERT_EQ(p.run(open_graphs(0) + print_with(keys)), 0) << keys << ": " << p.t.failure();
        EXPECT_EQ(p.bells, 0) << keys;
        EXPECT_EQ(host_file(p.lpt(1)), "") << keys;
    }
}

// A printer file the host cannot write (/dev/full) fails at the picture's first
// byte; the print goes on unnoticed, as with any printer failing in the middle,
// but the printer is now in error: the next Alt-P only rings the bell.
TEST(print_screen_pc, a_printer_file_the_host_cannot_write_is_in_error_for_the_next_print) {
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "this host has no /dev/full";
    print_pc p([](pc_config& c) { c.lpt[0] = "file:/dev/full"; });
    std::vector<std::string> notices;
    p.t.pc().notice = [&](const std::string& line) { notices.push_back(line); };
    ASSERT_EQ(p.run(open_graphs(0) + accept_lpt1_keys + "expect-screen \"TEST GRAPHS\"\n" + accept_lpt1_keys), 0)
        << p.t.failure();
    EXPECT_EQ(p.bells, 1);
    EXPECT_EQ(notices, std::vector<std::string>{"LPT1: cannot write /dev/full: No space left on device"});
}

TEST(print_screen_pc, the_port_and_the_name_chosen_last_are_offered_again_in_the_run) {
    print_pc p(file_printers);
    // LPT2, then the form again, open on its first field: the LPT2 radio is still
    // set, so going to < Print > and accepting prints on LPT2.
    std::string s = open_graphs(0) + print_with("key Tab 0x4605 Tab Tab Tab Tab Tab 0x4605") +
                    "key Alt-P\nwait-screen \"Print the screen\" 5s\nexpect-screen \"(*) LPT2\"\n" + pick(0, 6) +
                    "\nwait 2s\n";
    ASSERT_EQ(p.run(s), 0) << p.t.failure();
    EXPECT_EQ(host_file(p.lpt(1)), "");
    std::string twice = expected_print(0);
    twice += twice;
    EXPECT_TRUE(host_file(p.lpt(2)) == twice);
    EXPECT_EQ(p.bells, 0);
    // A new run starts again from LPT1 and "GRIDWARD".
    print_pc q(file_printers);
    ASSERT_EQ(q.run(open_graphs(0) + print_with("expect-screen \"GRIDWARD\"\n" + pick(0, 6))), 0) << q.t.failure();
    EXPECT_TRUE(host_file(q.lpt(1)) == expected_print(0));
}

TEST(print_screen_pc, cancel_and_esc_leave_the_choice_as_it_was_before_the_form) {
    // LPT2 and a new name, then Cancel or Esc: the form offers LPT1 and
    // "GRIDWARD" again, and accepting it prints on LPT1.
    for (const char* leave : {"Esc", "Tab 0x4605"}) {
        print_pc p(file_printers);
        std::string s = open_graphs(0) +
                        print_with(std::string("key Tab 0x4605 Tab Tab Tab End Backspace Backspace\ntype \"XY\"\n"
                                               "expect-screen \"GRIDWAXY\"\nkey ") + leave) +
                        "key Alt-P\nwait-screen \"Print the screen\" 5s\nexpect-screen \"(*) LPT1\"\n"
                        "expect-screen \"( ) LPT2\"\nexpect-screen \"[GRIDWARD ]\"\n" + pick(0, 6) + "\nwait 2s\n";
        ASSERT_EQ(p.run(s), 0) << leave << ": " << p.t.failure() << p.t.pc().screen_text();
        EXPECT_EQ(host_file(p.lpt(2)), "") << leave;
        EXPECT_TRUE(host_file(p.lpt(1)) == expected_print(0)) << leave;
    }
}

TEST(print_screen_pc, f1_on_the_form_shows_the_print_help_and_the_form_goes_on) {
    print_pc p(file_printers);
    std::string s = open_graphs(0) + "key Alt-P\nwait-screen \"Print the screen\" 5s\nkey F1\n"
                    "wait-screen \"Print selection\" 5s\nkey Esc\nwait 1s\nexpect-no-screen \"Print selection\"\n"
                    "expect-screen \"Print the screen\"\n" + pick(0, 6) + "\nwait 2s\n";
    ASSERT_EQ(p.run(s), 0) << p.t.failure() << p.t.pc().screen_text();
    EXPECT_TRUE(host_file(p.lpt(1)) == expected_print(0));
}

TEST(print_screen_pc, a_png_printer_gives_a_page_a_person_can_look_at) {
    for (int caller : {0, 1}) {
        std::string dir;
        print_pc p([&](pc_config& c) {
            dir = root_of(c) + "/pages";
            c.lpt[0] = "png:" + dir;
        });
        ASSERT_EQ(p.run(open_graphs(caller) + accept_lpt1_keys), 0) << p.t.failure();
        rgb_image page;
        std::string error;
        ASSERT_TRUE(read_png(dir + "/page-0001.png", page, error)) << error;
        EXPECT_FALSE(read_png(dir + "/page-0002.png", page, error));
        ASSERT_TRUE(read_png(dir + "/page-0001.png", page, error)) << error;
        EXPECT_EQ(page.width, 2040);
        EXPECT_EQ(page.height, 2640);
        // Ink where the title, the graphs and "NOTES:" go, none at the bottom of the sheet.
        auto ink = [&](int x1, int y1, int x2, int y2) {
            long n = 0;
            for (int y = y1; y <= y2; ++y)
                for (int x = x1; x <= x2; ++x) n += (page.at(x, y) & 0xFF) < 0x80;
            return n;
        };
        // Title: 2/6 inch down, 3.45 to 4.85 inches across (margin 1/4 inch, 32 blanks).
        EXPECT_GT(ink(828, 80, 1164, 112), 500) << caller;
        EXPECT_EQ(ink(0, 80, 800, 112), 0) << caller;
        // The graphs: from 10/12 inch, 1.45 to 6.78 inches across.
        EXPECT_GT(ink(348, 200, 1627, 1240), 50000) << caller;
        // NOTES: 420/72 inch down, at 1.45 inches.
        EXPECT_GT(ink(348, 1400, 480, 1425), 200) << caller;
        EXPECT_EQ(ink(0, 1500, 2039, 2639), 0) << caller;
        const char* keep = std::getenv("GW_PRINT_PAGES");
        if (keep) {
            std::string to = std::string(keep) + (caller ? "/print_detail.png" : "/print_overview.png");
            ASSERT_TRUE(write_png(to, page, error)) << error;
        }
    }
}

}  // namespace
}  // namespace pc
