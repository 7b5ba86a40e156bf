// The VNC server with real viewers on a real gwpc in real time: the picture a
// viewer gets is the `snapshot` of the same moment, pixel for pixel (the tests'
// own raw viewer, and Debian's vncsnapshot within what its JPEG file keeps);
// keys and a click through a viewer drive gridward; noVNC in headless Chromium
// shows the main menu through the server's own web page.
#include <gtest/gtest.h>
#include <rfb/keysym.h>

#include <cstdlib>
#include <string>

#include "tests/analysis/analysis_records.h"
#include "tests/vnc/gwpc_process.h"
#include "tests/vnc/rfb_client.h"

namespace pc {
namespace {

using testing::gwpc_process;
using testing::rfb_client;

bool have(const char* program) {
    std::string probe = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}

// How far apart two pictures of one size are: the largest difference of a colour
// channel's mean over 16 x 16 blocks. A JPEG file (what vncsnapshot writes, at
// quality 100) keeps each block's mean colour within a few levels but smears
// the edges of coloured text across a block (its colour is stored at half
// resolution), so single pixels may be tens of levels off.
int block_distance(const rgb_image& a, const rgb_image& b) {
    int worst = 0;
    for (int by = 0; by < a.height; by += 16)
        for (int bx = 0; bx < a.width; bx += 16)
            for (int shift : {16, 8, 0}) {
                long sa = 0, sb = 0, n = 0;
                for (int y = by; y < std::min(by + 16, a.height); ++y)
                    for (int x = bx; x < std::min(bx + 16, a.width); ++x, ++n) {
                        sa += a.at(x, y) >> shift & 0xFF;
                        sb += b.at(x, y) >> shift & 0xFF;
                    }
                worst = std::max(worst, int(std::labs(sa - sb) / n));
            }
    return worst;
}

constexpr int jpeg_block_tolerance = 6;

// vncsnapshot's picture of the server, decoded; false when it could not take one.
bool vncsnapshot_picture(const gwpc_process& pc, const std::string& name, rgb_image& out) {
    std::string jpg = pc.dir + "/" + name + ".jpg", png = pc.dir + "/" + name + ".png";
    std::string take = "vncsnapshot -quiet -nojpeg 127.0.0.1::" + std::to_string(pc.port) + " " + jpg +
                       " >/dev/null 2>&1 && convert " + jpg + " " + png;
    std::string error;
    return std::system(take.c_str()) == 0 && read_png(png, out, error);
}

struct scene_check {
    gwpc_process& pc;
    rfb_client& viewer;
    bool vncsnapshot = have("vncsnapshot") && have("convert");
    rgb_image menu_by_vncsnapshot;

    // The viewer's whole picture equals the snapshots taken just before and after
    // it (a screen that changed meanwhile is looked at again).
    void same_picture(const std::string& name) {
        SCOPED_TRACE(name);
        for (int attempt = 0; attempt < 5; ++attempt) {
            rgb_image before, after;
            while (viewer.take_update(200)) {
            }  // what an earlier request brought
            ASSERT_TRUE(pc.snapshot(before));
            ASSERT_TRUE(viewer.update(false));
            ASSERT_TRUE(pc.snapshot(after));
            if (before.pixels != after.pixels) continue;
            ASSERT_EQ(viewer.picture.width, before.width);
            ASSERT_EQ(viewer.picture.height, before.height);
            EXPECT_TRUE(viewer.picture.pixels == before.pixels) << "the viewer's picture is not the snapshot";
            std::string error;
            write_png(pc.dir + "/" + name + "_snapshot.png", before, error);
            if (!vncsnapshot) return;
            rgb_image by_vncsnapshot;
            ASSERT_TRUE(vncsnapshot_picture(pc, name, by_vncsnapshot));
            ASSERT_EQ(by_vncsnapshot.width, before.width);
            ASSERT_EQ(by_vncsnapshot.height, before.height);
            EXPECT_LE(block_distance(by_vncsnapshot, before), jpeg_block_tolerance);
            if (name == "main_menu") {
                menu_by_vncsnapshot = by_vncsnapshot;
            } else if (!menu_by_vncsnapshot.pixels.empty()) {  // the measure tells screens apart
                EXPECT_GT(block_distance(menu_by_vncsnapshot, before), 4 * jpeg_block_tolerance);
            }
            return;
        }
        FAIL() << "the screen never held still";
    }
};

TEST(vnc_viewers, see_what_a_snapshot_shows_and_drive_gridward) {
    gwpc_process pc({{"GW_DAT.TXT", testing::data_log(testing::minute_records(30))}});
    std::string why;
    ASSERT_TRUE(pc.start({"--mouse"}, why)) << why;
    rfb_client viewer;
    ASSERT_TRUE(viewer.connect(pc.port, why)) << why << "\n" << pc.stderr_text();
    EXPECT_EQ(viewer.width, 640);
    EXPECT_EQ(viewer.height, 350);
    EXPECT_EQ(viewer.desktop_name, "gwpc");
    scene_check scenes{pc, viewer};
    if (!scenes.vncsnapshot) std::printf("vncsnapshot or ImageMagick is not installed: its pictures are not checked\n");

    pc.send("wait-prompt 30s\ntype \"gridward\\r\"\nwait-screen \"Analyse GW_DAT.TXT\" 30s\nwait 7s\n");
    ASSERT_TRUE(pc.wait_for("Analyse GW_DAT.TXT", 60000));
    scenes.same_picture("main_menu");
    // A still screen sends nothing, however long the viewer waits for a change.
    EXPECT_FALSE(viewer.update(true, 2000)) << "an update for a screen that did not change";

    // Enter through the viewer opens the analysis, a click on a graph its detail.
    viewer.press(XK_Return);
    ASSERT_TRUE(pc.wait_for("1 Day Analysis")) << pc.screen();
    pc.send("wait 1s\n");
    scenes.same_picture("analysis_overview");
    viewer.pointer(100, 100, 0);
    viewer.pointer(100, 100, 1);
    pc.send("wait 100ms\n");
    (void)pc.screen();
    viewer.pointer(100, 100, 0);
    ASSERT_TRUE(pc.wait_for("      AC Volts In")) << pc.screen();
    // The viewer sees it: the picture it is sent equals the snapshot.
    pc.send("wait 1s\n");
    scenes.same_picture("analysis_detail");

    // Back to the menu by the viewer's keys, and the monitor.
    viewer.press(XK_Escape);
    pc.send("wait 1s\n");
    viewer.press(XK_Escape);
    ASSERT_TRUE(pc.wait_for("Real-time monitor")) << pc.screen();
    viewer.press(XK_Right);
    viewer.press(XK_Return);
    ASSERT_TRUE(pc.wait_for("Normal", 30000)) << pc.screen();
    pc.send("wait 1s\n");
    scenes.same_picture("realtime_monitor");
}

TEST(vnc_viewers, noVNC_in_chromium_shows_the_main_menu) {
    const std::string novnc = "/usr/share/novnc";
    if (!have("chromium") || ::access((novnc + "/vnc_lite.html").c_str(), R_OK) != 0)
        GTEST_SKIP() << "chromium or novnc is not installed (tools/deps --test installs them where it can)";
    gwpc_process pc;
    std::string why;
    ASSERT_TRUE(pc.start({"--vnc-web", novnc}, why)) << why;
    pc.send("wait-prompt 30s\ntype \"gridward\\r\"\nwait-screen \"Analyse GW_DAT.TXT\" 30s\nwait 7s\n");
    ASSERT_TRUE(pc.wait_for("Analyse GW_DAT.TXT", 60000));
    rgb_image menu;
    ASSERT_TRUE(pc.snapshot(menu));
    std::string shot = pc.dir + "/chromium.png";
    std::string url = "http://127.0.0.1:" + std::to_string(vnc_web_port(pc.port)) +
                      "/vnc_lite.html?host=127.0.0.1&port=" + std::to_string(pc.port) + "&path=";
    std::string run = "chromium --headless --no-sandbox --disable-gpu --window-size=800,600 "
                      "--virtual-time-budget=8000 --screenshot=" + shot + " '" + url + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(run.c_str()), 0);
    rgb_image page;
    std::string error;
    ASSERT_TRUE(read_png(shot, page, error)) << error;
    // noVNC draws the picture unscaled somewhere on its page: find it whole.
    bool found = false;
    for (int dy = 0; dy + menu.height <= page.height && !found; ++dy)
        for (int dx = 0; dx + menu.width <= page.width && !found; ++dx) {
            bool same = true;
            for (int y = 0; y < menu.height && same; ++y)
                for (int x = 0; x < menu.width && same; ++x) same = page.at(dx + x, dy + y) == menu.at(x, y);
            found = same;
        }
    EXPECT_TRUE(found) << "the browser does not show the main menu (" << shot << ")";
    pc.keep = !found;  // the screenshot, to look at
}

}  // namespace
}  // namespace pc
