// --lpt png:DIR end to end: a program prints through INT 17h and every sheet that
// comes out is a PNG beside the ones already there; switched off it takes nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "pc/boot/page_printer.h"
#include "pc/crt/crt.h"
#include "pc/front/png.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

int print_text(const char* text) {
    for (; *text; ++text) {
        crt::regs r;
        r.ah = 0;
        r.al = uint8_t(*text);
        r.dx = 0;
        crt::int86(0x17, &r, &r);
    }
    return 0;
}

long ink(const rgb_image& page) {
    long n = 0;
    for (uint32_t p : page.pixels) n += (p & 0xFF) < 0x80;
    return n;
}

TEST(page_printer, sheets_come_out_as_numbered_pngs_after_those_already_there) {
    char tmpl[] = "/tmp/gwpc_pages_XXXXXX";
    const std::string dir = std::string(::mkdtemp(tmpl)) + "/pages";
    ::mkdir(dir.c_str(), 0755);
    std::ofstream(dir + "/page-0001.png") << "an older printout";
    auto t = std::make_unique<testing::test_pc>([&](pc_config& c) { c.lpt[0] = "png:" + dir; });
    t->add_program("PRINT", [](int, char**) { return print_text("FIRST\r\n\x0cSECOND"); });
    ASSERT_EQ(t->run("wait-prompt\ntype \"print\\r\"\nwait-prompt\nprinter LPT1 off\ntype \"print\\r\"\nwait-prompt\n"),
              0)
        << t->failure();
    auto* printer = dynamic_cast<page_printer*>(t->pc().b.printer(0));
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(printer->pages_written(), 1);  // the form feed; "SECOND" is still in the printer
    rgb_image page;
    std::string error;
    ASSERT_TRUE(read_png(dir + "/page-0002.png", page, error)) << error;
    EXPECT_GT(ink(page), 100);
    EXPECT_FALSE(read_png(dir + "/page-0003.png", page, error));
    // The PC going away feeds the last sheet out; switched off, the printer took nothing.
    t.reset();
    ASSERT_TRUE(read_png(dir + "/page-0003.png", page, error)) << error;
    EXPECT_GT(ink(page), 100);
    EXPECT_FALSE(read_png(dir + "/page-0004.png", page, error));
    std::ifstream older(dir + "/page-0001.png");
    std::string kept;
    std::getline(older, kept);
    EXPECT_EQ(kept, "an older printout");
    std::filesystem::remove_all(std::filesystem::path(dir).parent_path());
}

}  // namespace
}  // namespace pc
