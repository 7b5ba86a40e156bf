// Alt-P from the analysis screens of a real data log: the overview and a detail
// graph printed on a printer whose sheets are pictures, and exported as PCX.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "common/cnf_record.h"
#include "pc/front/png.h"
#include "tests/analysis/analysis_records.h"
#include "tests/analysis/print_room.h"
#include "tests/support/cnf_file.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

using print_test::pick;
using print_test::print_with;

struct analysis_print_pc {
    std::string pages;
    testing::test_pc t;
    analysis_print_pc()
        : t([this](pc_config& c) {
              pages = c.drive_dir.substr(0, c.drive_dir.size() - 2) + "/pages";
              c.lpt[0] = "png:" + pages;
          }) {
        // A configuration of its own, so that start-up neither warns nor rings.
        testing::write_cnf(t);
        t.write_file("GRIDWARD/GW_DAT.TXT", testing::data_log(testing::minute_records(30)));
    }
    int run(const std::string& s) {
        return t.run("wait-prompt\ntype \"gridward\\r\"\nwait-screen \"Analyse GW_DAT.TXT\" 30s\nwait 6s\n"
                     "key Enter\nwait-screen \"1 Day Analysis\" 5s\nwait 1s\n" + s);
    }
    // Ink on a sheet: pixels darker than mid grey.
    long ink(const rgb_image& page) const {
        long n = 0;
        for (uint32_t px : page.pixels) n += (px & 0xFF) < 0x80;
        return n;
    }
};

TEST(analysis_print, the_overview_and_a_detail_graph_come_out_of_the_printer) {
    analysis_print_pc p;
    const std::string accept_lpt1 = print_with(pick(0, 6));
    ASSERT_EQ(p.run(accept_lpt1 + "expect-screen \"1 Day Analysis\"\n" +  // the overview, printed
                    // AC Volts In, printed: the form comes back with LPT1 chosen.
                    "key Alt-1\nwait 1s\n" + accept_lpt1 +
                    "key Esc\nwait 1s\nexpect-screen \"AC Volts Out\"\n"   // the overview again, whole
                    "key Esc\nwait 1s\nexpect-screen \"Analyse GW_DAT.SAV\"\n"),
              0)
        << p.t.failure() << p.t.pc().screen_text();
    rgb_image overview, detail, none;
    std::string error;
    ASSERT_TRUE(read_png(p.pages + "/page-0001.png", overview, error)) << error;
    ASSERT_TRUE(read_png(p.pages + "/page-0002.png", detail, error)) << error;
    EXPECT_FALSE(read_png(p.pages + "/page-0003.png", none, error));
    // Six graphs of a real log leave more ink than one.
    EXPECT_GT(p.ink(overview), 50000);
    EXPECT_GT(p.ink(detail), 20000);
    EXPECT_GT(p.ink(overview), p.ink(detail));
}

TEST(analysis_print, the_overview_exported_as_pcx) {
    analysis_print_pc p;
    const std::string to_file = pick(0, 3) + "\nkey Tab\nkey End Backspace Backspace Backspace Backspace "
                                "Backspace Backspace Backspace Backspace\ntype \"DAY\"\nkey Tab Tab 0x4605";
    ASSERT_EQ(p.run(print_with(to_file) + "key Esc\nwait 1s\n"), 0) << p.t.failure() << p.t.pc().screen_text();
    ASSERT_TRUE(p.t.exists("GRIDWARD/DAY.PCX"));
    std::string pcx = p.t.read_file("GRIDWARD/DAY.PCX");
    ASSERT_GE(pcx.size(), 128u + 4 * 80 * 336 / 63);
    EXPECT_EQ(uint8_t(pcx[0]), 0x0A);  // a PCX file
    EXPECT_FALSE(p.t.exists("GRIDWARD/page-0001.png"));
}

}  // namespace
}  // namespace pc
