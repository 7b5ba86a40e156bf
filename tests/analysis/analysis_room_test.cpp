// Menu codes 11 and 12 in gridward: the failure messages from real files on the
// drive, the title, the panels a click selects, the detail views and leaving.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "common/cnf_record.h"
#include "tests/analysis/analysis_records.h"
#include "tests/support/cnf_file.h"
#include "tests/support/code_points.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

// Leaves the menu on its first entry, GW_DAT.TXT. A scenario that goes on with "key Enter" opens
// that log, and one with "key Down Enter" opens GW_DAT.SAV.
const char room_start[] = "wait-prompt\ntype \"gridward\\r\"\nwait-screen \"Analyse GW_DAT.TXT\" 30s\nwait 6s\n";

struct analysis_pc {
    explicit analysis_pc(uint16_t memory_kb = 640)
        : t([memory_kb](pc_config& c) {
              c.mouse = true;
              c.memory_kb = memory_kb;
          }) {
        // A configuration of its own, so that start-up neither warns nor rings.
        testing::write_cnf(t);
        // Counts the log lines that hold " BEL" over the whole run, start-up included, so a bell
        // at start-up would spoil the exact counts the tests expect. The listener keeps `this`:
        // the object has to stay where it was built.
        t.pc().m.log.listener = [this](const std::string& line) {
            if (line.find(" BEL") != std::string::npos) ++bells;
        };
    }
    int run(const std::string& scenario) { return t.run(room_start + scenario); }
    std::string fail() { return t.failure() + "\n" + t.pc().screen_text(); }
    // "screen NAME" in the scenario writes the screen here; its rows, from 0.
    std::string dump(const char* name) { return "screen " + t.host(name) + "\n"; }
    // Index 0 is the top row of the screen, so rows[17] is row 18.
    std::vector<std::string> rows(const char* name) {
        std::string screen = t.read_file(name);
        std::vector<std::string> out;
        for (size_t at = 0, next; at < screen.size(); at = next + 1) {
            next = screen.find('\n', at);
            // A last line without a newline ends at the end of the text; next + 1 then lies past
            // the size and the loop stops.
            if (next == std::string::npos) next = screen.size();
            out.push_back(screen.substr(at, next - at));
        }
        // Always 25 rows, the lacking ones empty, so the tests can index a short dump without a
        // check.
        out.resize(25);
        return out;
    }
    testing::test_pc t;
    int bells = 0;
};

TEST(analysis_room, every_failure_of_the_loader_has_its_message_from_a_file_on_the_drive) {
    std::string one = testing::log_record{}.text();
    struct row {
        const char* file;      // null: none
        std::string contents;
        const char* keys;      // from the menu's first entry
        uint16_t memory_kb;
        const char* message;
    };
    // The "?" makes the length 4 + 41 + 1, which is no whole number of records, and the header
    // alone holds none: both count as damaged. The memory row needs its many records, since a log
    // of one record does open with the same 160 KB in the help test below.
    const row rows[] = {
        {nullptr, "", "key Enter\n", 640, "Data file not found."},
        {"GRIDWARD/GW_DAT.SAV", testing::log_header(282, 8) + one + "?", "key Down Enter\n", 640,
         "Data file invalid or damaged."},
        {"GRIDWARD/GW_DAT.TXT", testing::log_header(281, 8) + one, "key Enter\n", 640, "Invalid data file version."},
        {"GRIDWARD/GW_DAT.TXT", testing::log_header(282, 8), "key Enter\n", 640, "Data file invalid or damaged."},
        {"GRIDWARD/GW_DAT.TXT", testing::data_log(testing::minute_records(1365)), "key Enter\n", 160,
         "Insufficient memory."},
    };
    for (const row& r : rows) {
        analysis_pc a(r.memory_kb);
        if (r.file) a.t.write_file(r.file, r.contents);
        // No key is pressed after the message appears: it has to go by itself within the 3
        // seconds, with the menu back on the screen.
        ASSERT_EQ(a.run(std::string("wait 1s\n") + r.keys + "wait-screen \"" + r.message +
                        "\" 3s\nwait 3s\nexpect-no-screen \"" + r.message + "\"\nexpect-screen \"Analyse GW_DAT.SAV\"\n"),
                  0)
            << r.message << ": " << a.fail();
        EXPECT_EQ(a.bells, 1) << r.message;
    }
}

TEST(analysis_room, the_title_says_hours_or_days) {
    struct row {
        uint16_t hours;
        const char* title;
    };
    // Whole multiples of 24 hours are told in days, 48 / 24 = 2, and the rest in hours, so 36
    // stays "36 Hour". Only the first element names its type; the braced ones after it take the
    // same.
    for (const row& r : {row{8, "8 Hour Analysis"}, {24, "1 Day Analysis"}, {48, "2 Day Analysis"},
                         {36, "36 Hour Analysis"}}) {
        analysis_pc a;
        // Three records a minute apart span two minutes, so the title can only come from the hours
        // in the header.
        a.t.write_file("GRIDWARD/GW_DAT.SAV", testing::data_log(testing::minute_records(3), r.hours));
        ASSERT_EQ(a.run(std::string("key Down Enter\nwait-screen \"") + r.title +
                        "\" 5s\nexpect-screen \"F1 Help  Esc Back\"\nkey Esc\nwait 1s\nexpect-no-screen \"" + r.title +
                        "\"\n"),
                  0)
            << r.title << ": " << a.fail();
    }
}


// The detail view's title cell (row 6, column 49) and its time axis (row 19).
bool detail_shown(const std::vector<std::string>& rows) {
    // The corner and the tick of the time axis mark a detail graph. The status detail has no axis
    // and is known by its title on row 18; the overview has the same words on row 20, so looking
    // at row 18 alone keeps the two apart.
    return rows[18].find("\u2514\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u253C") !=
               std::string::npos ||
           rows[17].find("UPS Status") != std::string::npos;
}

TEST(analysis_room, clicks_on_a_border_or_between_panels_select_nothing) {
    analysis_pc a;
    // The first four clicks hit the left, right, top and bottom border of panel 4, the last two
    // the gaps: x 211 lies between 207 and 216, y 174 between 167 and 182. The click at (217,183),
    // one pixel inside the corner, is the first that may open a view.
    a.t.write_file("GRIDWARD/GW_DAT.TXT", testing::data_log(testing::minute_records(30)));
    // Panel 4 is (216,182)-(423,307); panel 0 (0,42)-(207,167); between them nothing.
    ASSERT_EQ(a.run("key Enter\nwait-screen \"1 Day Analysis\" 5s\nwait 1s\n"
                    "mouse 216 250 left\nwait 1s\nmouse 423 250 left\nwait 1s\nmouse 300 182 left\nwait 1s\n"
                    "mouse 300 307 left\nwait 1s\nmouse 211 100 left\nwait 1s\nmouse 300 174 left\nwait 1s\n" +
                    a.dump("none.txt") +
                    // Strictly inside panel 4: the status detail, only its title and NORMAL.
                    "mouse 217 183 left\nwait 1s\n" + a.dump("status.txt")),
              0)
        << a.fail();
    std::vector<std::string> none = a.rows("none.txt");
    EXPECT_FALSE(detail_shown(none));
    EXPECT_NE(none[19].find("UPS Status"), std::string::npos);
    std::vector<std::string> rows = a.rows("status.txt");
    // Box-drawing characters take several bytes in the dump, so a byte offset is not a column.
    // Counted in code points, index 34 is column 35.
    EXPECT_EQ(testing::code_points(rows[17]).find(U"UPS Status"), 34u) << rows[17];  // column 35
    EXPECT_EQ(testing::code_points(rows[10]).find(U"NORMAL"), 36u) << rows[10];      // column 37
    // The window (72,42)-(567,307) covers the cells of rows 4-22, columns 10-71:
    // nothing else in it, no axis, scale, unit or curve.
    for (int r = 3; r <= 21; ++r) {
        std::u32string cells = testing::code_points(rows[size_t(r)]);
        // Padded to 80 cells so that substr below yields its full 62 even from a short row.
        cells.resize(80, U' ');
        std::u32string inside = cells.substr(9, 62);
        // Positions count from column 10, where `inside` begins: the title at index 34 is at 34 -
        // 9 = 25 and NORMAL at 36 - 9 = 27. With the two words blanked, the whole row has to be
        // spaces.
        if (r == 17) inside.replace(25, 10, 10, U' ');
        if (r == 10) inside.replace(27, 6, 6, U' ');
        EXPECT_EQ(inside, std::u32string(62, U' ')) << "row " << r + 1 << ": " << rows[size_t(r)];
    }
}

TEST(analysis_room, a_click_opens_a_panel_and_the_right_button_goes_back_as_esc) {
    analysis_pc a;
    a.t.write_file("GRIDWARD/GW_DAT.TXT", testing::data_log(testing::minute_records(30)));
    // Each way of going back leaves one level only: the right button and Esc close a detail view,
    // and the middle button, pressed in the overview, returns to the menu.
    ASSERT_EQ(a.run("key Enter\nwait-screen \"1 Day Analysis\" 5s\nwait 1s\n"
                    "mouse 100 100 left\nwait 1s\n" + a.dump("panel0.txt") +
                    "mouse 100 100 right\nwait 1s\n" + a.dump("back.txt") +
                    // Panel 5 by key, Esc back; the middle button leaves the overview.
                    "key Alt-6\nwait 1s\n" + a.dump("panel5.txt") + "key Esc\nwait 1s\n" +
                    "mouse 320 120 middle\nwait 1s\nexpect-no-screen \"1 Day Analysis\"\n"
                    "expect-screen \"Analyse GW_DAT.SAV\"\n"),
              0)
        << a.fail();
    std::vector<std::string> panel0 = a.rows("panel0.txt");
    EXPECT_TRUE(detail_shown(panel0));
    // The match begins with the two blanks before the name, so index 48 is column 49, and the name
    // itself starts at column 51.
    EXPECT_EQ(testing::code_points(panel0[5]).find(U"  AC Volts In"), 48u) << panel0[5];
    std::vector<std::string> back = a.rows("back.txt");
    EXPECT_FALSE(detail_shown(back));
    EXPECT_NE(back[4].find("AC Volts Out"), std::string::npos) << "the overview is back, not the menu";
    std::vector<std::string> panel5 = a.rows("panel5.txt");
    EXPECT_TRUE(detail_shown(panel5));
    EXPECT_EQ(testing::code_points(panel5[11]).find(U"%L"), 15u) << panel5[11];
    // The records carry a load of 45, yet the scale is marked 125: that is the least top the load
    // scale has.
    EXPECT_EQ(testing::code_points(panel5[6]).find(U" 125"), 14u) << panel5[6];
}

TEST(analysis_room, help_over_the_graphs_and_the_bell_when_memory_is_short) {
    analysis_pc a;
    a.t.write_file("GRIDWARD/GW_DAT.TXT", testing::data_log(testing::minute_records(30)));
    // Help follows the view it is called from, with one topic for the overview and another for a
    // detail graph. After each Esc, a text of the view beneath shows that help has given the
    // screen back.
    ASSERT_EQ(a.run("key Enter\nwait-screen \"1 Day Analysis\" 5s\nwait 1s\n"
                    "key F1\nwait-screen \"Analysis overview\" 3s\nkey Esc\nwait 1s\n"
                    "expect-no-screen \"Analysis overview\"\nexpect-screen \"AC Volts Out\"\n"
                    "key Alt-2\nwait 1s\nkey F1\nwait-screen \"Detail graph\" 3s\nkey Esc\nwait 1s\n"
                    "expect-no-screen \"Detail graph\"\nkey Esc\nwait 1s\nexpect-screen \"Percent Load\"\n"),
              0)
        << a.fail();

    EXPECT_EQ(a.bells, 0);

    // With only the table's memory left, Alt-1 rings the bell and the overview stays.
    analysis_pc small(160);
    // One record keeps the table small enough to open in 160 KB, so the shortage is met only at
    // the detail view and not in the loader.
    small.t.write_file("GRIDWARD/GW_DAT.TXT", testing::data_log(testing::minute_records(1)));
    ASSERT_EQ(small.run("key Enter\nwait-screen \"1 Day Analysis\" 5s\nwait 1s\nkey Alt-1\nwait 1s\n" +
                        small.dump("after.txt") + "expect-screen \"Battery Volts\"\n"),
              0)
        << small.fail();
    EXPECT_FALSE(detail_shown(small.rows("after.txt")));
    // The refused detail view accounts for the single bell; the same steps with 640 KB ring none.
    EXPECT_EQ(small.bells, 1);
}

}  // namespace
}  // namespace pc
