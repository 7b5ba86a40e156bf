// The PCX export: the run-length rules, the header, and a picture exported from a
// graphics screen that decodes (ours, ImageMagick's convert, netpbm's pcxtoppm)
// into exactly the screen's colours; refused names only ring the bell.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "analysis/pcx_export.h"
#include "tests/analysis/print_room.h"
#include "tests/support/device_watch.h"

namespace pc {
namespace {

using namespace gridward;
using print_test::open_graphs;
using print_test::pick;
using print_test::print_with;

// Checks the encoder and the header builder by direct calls, and the export itself by typing keys
// into an emulated PC. A PC test joins open_graphs, print_with, to_pcx_file and name_and_print
// into one scenario string, runs it, then reads the file the program left on its drive. Decoded
// pixels are compared as RGB with screen_colours, which reads drawn_screen; the room overwrites
// that shared vector at each draw, so the comparison has to come after its own run and before the
// next. Refusals show up as BEL lines counted by a log listener.
std::vector<uint8_t> encode(const std::vector<uint8_t>& line) {
    // The longest result is two bytes for each input byte, when every one needs its own count
    // byte, so this buffer cannot overflow; the returned length then trims it.
    std::vector<uint8_t> out(2 * line.size() + 2);
    out.resize(size_t(pcx_encode_line(line.data(), int(line.size()), out.data())));
    return out;
}

TEST(pcx_encoding, runs_of_at_most_63_and_the_single_bytes_from_70h) {
    struct row {
        const char* what;
        std::vector<uint8_t> line, want;
    };
    std::vector<uint8_t> alternating, alternating_want;
    // 55h is below 70h and stands alone, while AAh needs the count byte C1h, so each pair grows
    // from two bytes to three: 80 bytes become 120.
    for (int i = 0; i < 40; ++i) {
        alternating.insert(alternating.end(), {0x55, 0xAA});
        alternating_want.insert(alternating_want.end(), {0x55, 0xC1, 0xAA});
    }
    // A count byte is C0h plus the run length. 80 equal bytes split into 63 and 17, giving FFh and
    // D1h. A leftover single byte follows the single-byte rule: the 64th 10h is written bare, and
    // two leftover 80h become C2h 80h.
    const row rows[] = {
        {"a plane line of one colour", std::vector<uint8_t>(80, 0x00), {0xFF, 0x00, 0xD1, 0x00}},
        {"a plane line of the other", std::vector<uint8_t>(80, 0xFF), {0xFF, 0xFF, 0xD1, 0xFF}},
        {"alternating 55h and AAh", alternating, alternating_want},
        {"a single 70h", {0x70}, {0xC1, 0x70}},
        {"a single 6Fh", {0x6F}, {0x6F}},
        {"a single C0h", {0xC0}, {0xC1, 0xC0}},
        {"two equal bytes are a run", {0x01, 0x01}, {0xC2, 0x01}},
        {"63 then one more", std::vector<uint8_t>(64, 0x10), {0xFF, 0x10, 0x10}},
        {"63 then two more", std::vector<uint8_t>(65, 0x80), {0xFF, 0x80, 0xC2, 0x80}},
    };
    for (const row& r : rows) EXPECT_EQ(encode(r.line), r.want) << r.what;
    EXPECT_EQ(alternating_want.size(), 120u);
}

TEST(pcx_encoding, the_header) {
    uint8_t h[pcx_header_size];
    // A non-zero fill makes a byte that pcx_header leaves unwritten fail the checks for zero
    // below.
    std::memset(h, 0xEE, sizeof h);
    pcx_header(h);
    // Header words are stored low byte first: 639 is 7Fh 02h.
    auto word = [&](int at) { return h[at] | h[at + 1] << 8; };
    EXPECT_EQ(h[0], 10);
    EXPECT_EQ(h[1], 2);
    EXPECT_EQ(h[2], 1);
    EXPECT_EQ(h[3], 1);
    struct row {
        int offset, value;
    };
    // The words at 8 and 10 are the last column and row, not counts, so 639 and 335 go with the
    // sizes 640 and 336. The 80 at 66 is the bytes of one plane line, 640 / 8.
    for (const row& r : {row{4, 0}, row{6, 0}, row{8, 639}, row{10, 335}, row{12, 640}, row{14, 336}, row{66, 80},
                         row{68, 1}, row{70, 640}, row{72, 350}})
        EXPECT_EQ(word(r.offset), r.value) << r.offset;
    EXPECT_EQ(h[64], 0);
    EXPECT_EQ(h[65], 4);
    for (int i = 74; i < 128; ++i) EXPECT_EQ(h[i], 0) << i;
    // Sixteen red, green, blue triples in colour index order, filling bytes 16 to 63. No two are
    // equal, so under this palette different indices cannot pass for the same colour.
    const uint8_t palette[48] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x80, 0x40, 0x00, 0x80, 0x80,
                                 0x80, 0x00, 0x00, 0x80, 0x00, 0x80, 0x80, 0x80, 0x00, 0x80, 0x80, 0x80,
                                 0x40, 0x40, 0x40, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0xFF,
                                 0xFF, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(h + 16, palette, 48), 0);
}

// ---- exported from a screen ----

std::string exported_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Colour 4 reads the three bytes at 16 + 12 = 28. There is no bounds check: the caller must hold
// at least the 64 bytes up to the palette's end.
uint32_t palette_rgb(const std::string& pcx, int colour) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(pcx.data()) + 16 + 3 * colour;
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// Our own decoder: the colour index of each pixel, 640 x 336; empty when malformed.
std::vector<int> decode(const std::string& pcx) {
    std::vector<int> px(640 * 336, 0);
    size_t at = 128;
    for (int y = 0; y < 336; ++y)
        for (int k = 0; k < 4; ++k) {
            std::vector<uint8_t> line;
            // Plane lines follow each other as planes 0 to 3 of one row, then the next row. A run
            // that overshoots 80 bytes is caught by the size check after the loop.
            while (line.size() < 80) {  // a run never crosses a plane line
                if (at >= pcx.size()) return {};
                uint8_t b = uint8_t(pcx[at++]), n = 1;
                if (b >= 0xC0) {
                    // A count of zero adds nothing to the line, but two bytes have been consumed,
                    // so the loop still ends.
                    n = b - 0xC0;
                    if (at >= pcx.size()) return {};
                    b = uint8_t(pcx[at++]);
                }
                line.insert(line.end(), n, b);
            }
            if (line.size() != 80) return {};
            // Plane k supplies bit k of the index, with the leftmost pixel in the top bit of a
            // byte. A pixel set only in plane 2 gets index 4.
            for (int x = 0; x < 640; ++x)
                if (line[size_t(x / 8)] & (0x80 >> (x % 8))) px[size_t(y * 640 + x)] |= 1 << k;
        }
    // Bytes left over after the last plane line make the file malformed too.
    if (at != pcx.size()) return {};
    return px;
}

// The screen rows 14 to 349 as the header's palette colours them.
std::vector<uint32_t> screen_colours(const std::string& pcx) {
    const std::vector<int>& screen = print_test::drawn_screen();
    std::vector<uint32_t> want(640 * 336);
    // Picture row 0 is screen row 14, hence the offset. The colours come from the exported file's
    // own palette, so with decode this compares indices; the palette values are pinned by the
    // header test.
    for (int y = 0; y < 336; ++y)
        for (int x = 0; x < 640; ++x) want[size_t(y * 640 + x)] = palette_rgb(pcx, screen[size_t((y + 14) * 640 + x)]);
    return want;
}

bool tool_exists(const char* name) {
    std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// A binary PPM (P6, maxval 255) as 0xRRGGBB pixels; empty when it is not one.
std::vector<uint32_t> read_ppm(const std::string& path, int& width, int& height) {
    std::string data = exported_file(path);
    std::istringstream in(data);
    std::string magic;
    int maxval = 0;
    in >> magic >> width >> height >> maxval;
    if (magic != "P6" || maxval != 255) return {};
    // Exactly one whitespace byte separates the maxval from the pixels. Skipping more would be
    // wrong, since a first pixel byte of 0Ah is data.
    in.get();
    size_t start = size_t(in.tellg());
    if (data.size() < start + size_t(width * height * 3)) return {};
    std::vector<uint32_t> px(size_t(width * height));
    for (size_t i = 0; i < px.size(); ++i) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(data.data()) + start + 3 * i;
        px[i] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    return px;
}

// The listener holds a pointer to this object, so an export_pc must stay where it was built.
struct export_pc {
    testing::test_pc t;
    int bells = 0;
    export_pc() {
        print_test::add_gridward(t);
        t.pc().m.log.listener = [this](const std::string& line) {
            // The line starts with its time in seconds, parsed only once BEL is found; bells up to
            // 6.0 belong to start-up and are not counted.
            if (line.find(" BEL") != std::string::npos && std::stod(line) > 6.0) ++bells;
        };
    }
    // The closing Esc ends the room's key loop, so the scenario must have left the form by then.
    int run(const std::string& s) { return t.run(s + "key Esc\nwait 1s\n"); }
};

// From the name field: the name typed over the one shown, then "< Print >".
std::string name_and_print(const std::string& name) {
    // Eight backspaces from the end clear the longest name the form starts with, "GRIDWARD". An
    // empty name types nothing and leaves the field blank.
    std::string keys = "key End Backspace Backspace Backspace Backspace Backspace Backspace Backspace Backspace\n";
    if (!name.empty()) keys += "type \"" + name + "\"\n";
    return keys + "key Tab Tab 0x4605";
}

// Three Tabs from LPT1 reach the PCX file choice, 0x4605 selects it, and one more Tab enters the
// name field, where name_and_print expects to begin.
const std::string to_pcx_file = pick(0, 3) + "\nkey Tab\n";

TEST(pcx_export_pc, the_overview_decodes_into_the_screen_colours_with_every_decoder) {
    for (int detail : {0, 1}) {
        export_pc p;
        ASSERT_EQ(p.run(open_graphs(detail) + print_with(to_pcx_file + name_and_print("PLOT"))), 0)
            << p.t.failure() << p.t.pc().screen_text();
        EXPECT_EQ(p.bells, 0);
        ASSERT_TRUE(p.t.exists("GRIDWARD/PLOT.PCX"));
        std::string pcx = p.t.read_file("GRIDWARD/PLOT.PCX");
        std::vector<int> px = decode(pcx);
        // This has to precede screen_colours: a file that decodes is long enough for palette_rgb
        // to index.
        ASSERT_EQ(px.size(), 640u * 336u) << "our decoder refused it";
        std::vector<uint32_t> want = screen_colours(pcx);
        for (size_t i = 0; i < px.size(); ++i)
            ASSERT_EQ(palette_rgb(pcx, px[i]), want[i]) << "pixel " << i % 640 << "," << i / 640 + 14;
        // The screen is more than one colour: the test would see a wrong row.
        EXPECT_GT(std::count(px.begin(), px.end(), 4), 500);

        struct tool {
            const char* name;
            std::string command;
        };
        const std::string in = p.t.host("GRIDWARD/PLOT.PCX"), out = p.t.root() + "/plot.ppm";
        // The 8-bit depth makes convert write maxval 255, the only one read_ppm accepts.
        const tool tools[] = {
            {"convert", "convert '" + in + "' -depth 8 'ppm:" + out + "'"},
            {"pcxtoppm", "pcxtoppm '" + in + "' > '" + out + "' 2>/dev/null"},
        };
        for (const tool& t : tools) {
            // A tool that is not installed leaves a note on stderr and does not fail the test.
            if (!tool_exists(t.name)) {
                std::fprintf(stderr, "skipped: %s is not installed (Debian: imagemagick, netpbm)\n", t.name);
                continue;
            }
            // Both tools write the same path, so the old picture goes first; otherwise the second
            // could be judged by the first one's output.
            std::remove(out.c_str());
            ASSERT_EQ(std::system(t.command.c_str()), 0) << t.command;
            int w = 0, h = 0;
            std::vector<uint32_t> got = read_ppm(out, w, h);
            ASSERT_EQ(w, 640) << t.name;
            ASSERT_EQ(h, 336) << t.name;
            ASSERT_EQ(got.size(), want.size()) << t.name;
            size_t wrong = 0, first = 0;
            // The post-increment is zero only at the first mismatch, so first keeps that index
            // while wrong counts them all.
            for (size_t i = 0; i < got.size(); ++i)
                if (got[i] != want[i] && !wrong++) first = i;
            EXPECT_EQ(wrong, 0u) << t.name << ": first at " << first % 640 << "," << first / 640 + 14 << " "
                                 << std::hex << got[first] << " for " << want[first];
        }
    }
}

TEST(pcx_export_pc, refused_names_only_ring_the_bell_and_the_name_is_kept_for_the_run) {
    struct row {
        const char* name;
        const char* what;
    };
    // A fresh PC for each name keeps bells and files from carrying over. The directory name holds
    // two backslashes here because the scenario's quoted text takes one as an escape.
    for (const row& r : {row{"", "empty"}, row{"A.B", "a dot"}, row{"C:X", "a drive"}, row{"A\\\\B", "a directory"}}) {
        export_pc p;
        ASSERT_EQ(p.run(open_graphs(0) + print_with(to_pcx_file + name_and_print(r.name))), 0)
            << r.what << ": " << p.t.failure();
        EXPECT_EQ(p.bells, 1) << r.what;
        EXPECT_FALSE(p.t.exists("GRIDWARD/A.PCX")) << r.what;
        EXPECT_FALSE(p.t.exists("GRIDWARD/.PCX")) << r.what;
    }
    // The name and the file choice are offered again: accepting at once writes it again.
    export_pc p;
    std::string s = open_graphs(0) + print_with(to_pcx_file + name_and_print("KEPT")) +
                    "key Alt-P\nwait-screen \"Print the screen\" 5s\nexpect-screen \"[KEPT     ]\"\n"
                    "expect-screen \"(*) PCX file\"\nkey 0x4605\nwait 2s\n";
    ASSERT_EQ(p.run(s), 0) << p.t.failure() << p.t.pc().screen_text();
    EXPECT_EQ(p.bells, 0);
    EXPECT_TRUE(p.t.exists("GRIDWARD/KEPT.PCX"));
}

// AUX or COM1 as the PCX name would send the 40 KB picture to the UPS at 1200 baud,
// PRN or LPT1 pages of binary to the printer: each device's name only rings the
// bell, and DOS never sees it.
TEST(pcx_export_pc, a_device_name_only_rings_the_bell) {
    // LPT1 is a working file printer, so a name wrongly accepted as PRN or LPT1 would leave bytes
    // to find.
    testing::test_pc t([&](pc_config& c) { c.lpt[0] = "file:" + c.drive_dir + "/../printer.txt"; });
    print_test::add_gridward(t);
    testing::device_watch watch;
    watch.install(t);
    int bells = 0;
    t.pc().m.log.listener = [&](const std::string& line) {
        if (line.find(" BEL") != std::string::npos && std::stod(line) > 6.0) ++bells;  // not the boot's
        // COM1 and LPT1 log lines are collected as well, so output to either port fails the test
        // even if no file shows it.
        for (const char* source : {" COM1> ", " LPT1 "})
            if (line.find(source) != std::string::npos) watch.sent.push_back(line);
    };
    std::string s = std::string(testing::device_watch::start) + open_graphs(0);
    // All names are tried in one run, each reopening the form from its first field, so the bell
    // total must equal the number of names.
    for (const std::string& name : testing::typed_device_names) s += print_with(to_pcx_file + name_and_print(name));
    ASSERT_EQ(t.run(s + "key Esc\nwait 1s\n"), 0) << t.failure() << t.pc().screen_text();
    EXPECT_EQ(bells, int(testing::typed_device_names.size()));
    EXPECT_EQ(watch.devices(), std::vector<std::string>{});
    EXPECT_EQ(watch.console, "");
    EXPECT_EQ(watch.sent, std::vector<std::string>{});
    // A printer file that is absent and one that is empty both count as nothing printed.
    EXPECT_FALSE(t.exists("../printer.txt") && !t.read_file("../printer.txt").empty());
}

}  // namespace
}  // namespace pc
