// --lpt png:DIR end to end: a program prints through INT 17h and every sheet that
// comes out is a PNG beside the ones already there; switched off it takes nothing;
// its folder is made when missing; a page the disk cannot take is lost whole.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "pc/boot/page_printer.h"
#include "pc/crt/crt.h"
#include "pc/front/png.h"
#include "tests/support/file_size_limit.h"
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

std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(page_printer, its_folder_is_made_with_its_parents_or_the_printer_cannot_be_set_up) {
    char tmpl[] = "/tmp/gwpc_pages_XXXXXX";
    const std::string root = ::mkdtemp(tmpl);
    {
        auto t = std::make_unique<testing::test_pc>([&](pc_config& c) { c.lpt[0] = "png:" + root + "/a/b/pages"; });
        EXPECT_EQ(t->pc().printer_errors(), "");
        t->add_program("PRINT", [](int, char**) { return print_text("FIRST\r\n\x0c"); });
        ASSERT_EQ(t->run("wait-prompt\ntype \"print\\r\"\nwait-prompt\n"), 0) << t->failure();
        EXPECT_EQ(names_in(root + "/a/b/pages"), std::vector<std::string>{"page-0001.png"});
    }
    // A file where a folder should be: no folder can be made there.
    std::ofstream(root + "/plain") << "a file";
    testing::test_pc t([&](pc_config& c) {
        c.lpt[0] = "png:" + root + "/plain/pages";
        c.lpt[2] = "png:" + root + "/plain";
    });
    EXPECT_EQ(t.pc().printer_errors(), "LPT1: cannot make the folder " + root + "/plain/pages: Not a directory\n"
                                       "LPT3: cannot make the folder " + root + "/plain: Not a directory\n");
    std::filesystem::remove_all(root);
}

// A disk that cannot take a page: no torn PNG is left, gwpc tells once which page
// was lost and why, and the printer reports an error until it is switched on
// again; then the next page takes the lost one's number.
TEST(page_printer, a_page_the_disk_cannot_take_is_lost_whole_and_told_once) {
    char tmpl[] = "/tmp/gwpc_pages_XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    testing::test_pc t([&](pc_config& c) { c.lpt[0] = "png:" + dir; });
    std::string error;
    ASSERT_TRUE(t.pc().prepare_drive(error)) << error;
    std::vector<std::string> notices;
    t.pc().notice = [&](const std::string& line) { notices.push_back(line); };
    std::vector<uint8_t> after;
    t.add_program("PRINT", [&](int, char**) {
        print_text("FIRST\r\n\x0cSECOND\r\n\x0c");
        crt::regs r;
        r.ah = 2;
        r.dx = 0;
        crt::int86(0x17, &r, &r);
        after.push_back(r.ah);
        return 0;
    });
    {
        testing::file_size_limit full(4096);  // a page is larger
        ASSERT_EQ(t.run("wait-prompt\ntype \"print\\r\"\nwait-prompt\n"), 0) << t.failure();
    }
    EXPECT_EQ(names_in(dir), std::vector<std::string>{});
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "LPT1: page 1 lost: cannot write " + dir + "/page-0001.png: File too large");
    EXPECT_EQ(after, std::vector<uint8_t>{0x18});  // selected, I/O error
    ASSERT_EQ(t.run("printer LPT1 on\nwait-prompt\ntype \"print\\r\"\nwait-prompt\n"), 0) << t.failure();
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"page-0001.png", "page-0002.png"}));
    rgb_image page;
    ASSERT_TRUE(read_png(dir + "/page-0001.png", page, error)) << error;
    EXPECT_GT(ink(page), 100);
    EXPECT_EQ(notices.size(), 1u);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pc
