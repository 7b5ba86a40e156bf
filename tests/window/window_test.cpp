// The window frontend: its keys and pointer (pure), and the window itself on SDL's
// offscreen driver, so no display is needed. With GW_SCREENSHOT=FILE.png (and a
// display, such as Xvfb's) one more test draws a test picture in a real window and
// saves what the window shows; the X libraries keep memory to the end, so run it
// with ASAN_OPTIONS=detect_leaks=0.
#include "pc/window/window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pc/bios/keys.h"
#include "pc/bios/video.h"
#include "pc/crt/crt.h"
#include "pc/front/png.h"
#include "pc/front/terminal_input.h"
#include "pc/gfx/gfx.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

// ---- keys ----

TEST(window_keys, keys_give_the_words_scenarios_name) {
    struct row {
        int32_t key;
        uint16_t mods;
        const char* name;
    };
    const row rows[] = {
        {SDLK_F1, 0, "F1"},
        {SDLK_F10, 0, "F10"},
        {SDLK_F12, 0, "F12"},
        {SDLK_ESCAPE, 0, "Esc"},
        {SDLK_RETURN, 0, "Enter"},
        {SDLK_KP_ENTER, KMOD_NUM, "Enter"},
        {SDLK_UP, 0, "Up"},
        {SDLK_KP_8, 0, "Up"},  // the keypad without Num Lock
        {SDLK_PAGEUP, KMOD_LCTRL, "Ctrl-PgUp"},
        {SDLK_PAGEDOWN, KMOD_RCTRL, "Ctrl-PgDn"},
        {SDLK_p, KMOD_LALT, "Alt-P"},
        {SDLK_1, KMOD_LALT, "Alt-1"},
        {SDLK_6, KMOD_LALT, "Alt-6"},
        {SDLK_c, KMOD_LCTRL, "Ctrl-C"},
        {SDLK_PAUSE, KMOD_LCTRL, "Ctrl-Break"},
        {SDLK_BACKSPACE, 0, "Backspace"},
        {SDLK_TAB, 0, "Tab"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        uint16_t want = 0xFFFF, got = 0xFFFF;
        ASSERT_TRUE(key_for_name(r.name, want));
        ASSERT_TRUE(window_key_word(r.key, r.mods, got));
        EXPECT_EQ(got, want);
    }
}

TEST(window_keys, shifted_and_combined_keys) {
    struct row {
        int32_t key;
        uint16_t mods;
        uint16_t word;
    };
    const row rows[] = {
        {SDLK_F1, KMOD_LSHIFT, 0x5400}, {SDLK_F1, KMOD_LALT, 0x6800}, {SDLK_TAB, KMOD_RSHIFT, 0x0F00},
        {SDLK_UP, KMOD_LCTRL, 0x8D00},  {SDLK_MINUS, KMOD_LALT, 0x8200}, {SDLK_LEFTBRACKET, KMOD_LCTRL, 0x1A1B},
    };
    for (const row& r : rows) {
        uint16_t got = 0;
        ASSERT_TRUE(window_key_word(r.key, r.mods, got)) << r.word;
        EXPECT_EQ(got, r.word);
    }
    // Keys that type characters come as text; so do keypad digits with Num Lock.
    uint16_t w;
    EXPECT_FALSE(window_key_word(SDLK_a, 0, w));
    EXPECT_FALSE(window_key_word(SDLK_a, KMOD_LSHIFT, w));
    EXPECT_FALSE(window_key_word(SDLK_KP_8, KMOD_NUM, w));
    EXPECT_FALSE(window_key_word(SDLK_LSHIFT, KMOD_LSHIFT, w));
    EXPECT_TRUE(window_text_is_key(KMOD_LCTRL));
    EXPECT_FALSE(window_text_is_key(KMOD_LSHIFT));
    EXPECT_FALSE(window_text_is_key(KMOD_RALT | KMOD_MODE));  // AltGr types characters
}

TEST(window_keys, text_types_code_page_437) {
    std::vector<uint16_t> words;
    window_text_keys("aA1 \xC2\xB0\xE2\x82\xAC\xE2\x94\x80", words);  // a A 1 space ° € ─
    EXPECT_EQ(words, (std::vector<uint16_t>{0x1E61, 0x1E41, 0x0231, 0x3920, 0x00F8, 0x00C4}));
}

TEST(frontend_keys, the_terminal_and_the_window_give_the_same_words) {
    struct row {
        const char* terminal;
        int32_t key;
        uint16_t mods;
    };
    const row rows[] = {
        {"\x1b[A", SDLK_UP, 0},
        {"\x1b[1;2A", SDLK_UP, KMOD_LSHIFT},
        {"\x1b[1;5A", SDLK_UP, KMOD_LCTRL},
        {"\x1b[1;3A", SDLK_UP, KMOD_LALT},
        {"\x1b[5;5~", SDLK_PAGEUP, KMOD_LCTRL},
        {"\x1b[3~", SDLK_DELETE, 0},
        {"\x1bOP", SDLK_F1, 0},
        {"\x1b[1;2P", SDLK_F1, KMOD_LSHIFT},
        {"\x1b[24;3~", SDLK_F12, KMOD_LALT},
        {"\x1b[Z", SDLK_TAB, KMOD_LSHIFT},
        {"\t", SDLK_TAB, 0},
        {"\r", SDLK_RETURN, 0},
        {"\x7f", SDLK_BACKSPACE, 0},
        {"\x1b\x7f", SDLK_BACKSPACE, KMOD_LALT},
        {"\x1bx", SDLK_x, KMOD_LALT},
        {"\x1b" "1", SDLK_1, KMOD_LALT},
        {"\x1b-", SDLK_MINUS, KMOD_LALT},
        {"\x1b ", SDLK_SPACE, KMOD_LALT},
        {"\x03", SDLK_c, KMOD_LCTRL},
        {"\x1d", SDLK_RIGHTBRACKET, KMOD_LCTRL},
        {"\x1c", SDLK_BACKSLASH, KMOD_LCTRL},
        {"\x1e", SDLK_6, KMOD_LCTRL},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(::testing::PrintToString(r.terminal));
        key_decoder d;
        std::vector<key_decoder::event> events;
        d.feed(reinterpret_cast<const uint8_t*>(r.terminal), std::strlen(r.terminal), events);
        d.flush(events);
        ASSERT_EQ(events.size(), 1u);
        uint16_t window = 0;
        ASSERT_TRUE(window_key_word(r.key, r.mods, window));
        EXPECT_EQ(events[0].key_word, window);
    }
    // Text: ASCII with its keys, the other characters of code page 437 with scan code 0.
    const char* text = "aZ~ \xC2\xA7\xE2\x98\xBA\xC3\xA9\xE2\x95\x94";  // § ☺ é ╔
    key_decoder d;
    std::vector<key_decoder::event> events;
    d.feed(reinterpret_cast<const uint8_t*>(text), std::strlen(text), events);
    std::vector<uint16_t> terminal, window;
    for (const auto& e : events) terminal.push_back(e.key_word);
    window_text_keys(text, window);
    EXPECT_EQ(terminal, (std::vector<uint16_t>{0x1E61, 0x2C5A, 0x297E, 0x3920, 0x0015, 0x0001, 0x0082, 0x00C9}));
    EXPECT_EQ(window, terminal);
}

// ---- where the picture lies ----

TEST(window_layout, the_picture_keeps_the_monitors_shape) {
    struct row {
        int w, h;
        picture_rect r;
    };
    const row rows[] = {
        {1280, 960, {0, 0, 1280, 960}},
        {1600, 900, {200, 0, 1200, 900}},
        {800, 1000, {0, 200, 800, 600}},
    };
    for (const row& r : rows) {
        picture_rect got = fit_picture(r.w, r.h);
        EXPECT_EQ(got.x, r.r.x);
        EXPECT_EQ(got.y, r.r.y);
        EXPECT_EQ(got.w, r.r.w);
        EXPECT_EQ(got.h, r.r.h);
    }
}

TEST(window_layout, window_points_become_screen_pixels) {
    picture_rect r = fit_picture(1600, 900);  // 1200 x 900 at x 200
    struct row {
        int wx, wy, sx, sy;
    };
    const row rows[] = {
        {200, 0, 0, 0}, {1399, 899, 639, 349}, {800, 450, 320, 175}, {10, 10, 0, 3}, {1590, 950, 639, 349},
    };
    for (const row& p : rows) {
        int sx, sy;
        window_to_screen(r, p.wx, p.wy, sx, sy);
        EXPECT_EQ(sx, p.sx) << p.wx;
        EXPECT_EQ(sy, p.sy) << p.wy;
    }
}

TEST(window_layout, the_changed_box_holds_every_changed_pixel_and_no_more) {
    struct row {
        const char* what;
        std::vector<std::array<int, 2>> changed;  // pixels x, y
        picture_box box;
    };
    const row rows[] = {
        {"nothing", {}, {}},
        {"one pixel", {{5, 7}}, {5, 7, 5, 7}},
        {"the corners", {{0, 0}, {639, 349}}, {0, 0, 639, 349}},
        {"a letter and the cursor after it", {{33, 182}, {38, 190}, {40, 194}, {47, 195}}, {33, 182, 47, 195}},
        {"far apart on one row", {{600, 3}, {2, 3}}, {2, 3, 600, 3}},
    };
    rgb_image before;
    before.width = 640;
    before.height = 350;
    before.pixels.assign(640 * 350, 0x0000AA);
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        rgb_image after = before;
        for (auto [x, y] : r.changed) after.pixels[size_t(y * 640 + x)] = 0xFFFFFF;
        picture_box got = changed_box(before, after);
        EXPECT_EQ(got.empty(), r.box.empty());
        if (r.box.empty()) continue;
        EXPECT_EQ(got.left, r.box.left);
        EXPECT_EQ(got.top, r.box.top);
        EXPECT_EQ(got.right, r.box.right);
        EXPECT_EQ(got.bottom, r.box.bottom);
    }
}

TEST(window_layout, the_rectangle_sent_shows_exactly_the_changed_box) {
    struct row {
        int picture_w, picture_h, window_w, window_h;
    };
    const row rows[] = {
        {640, 350, 1280, 960},  // EGA, twice the width, 2.74 times the height
        {720, 350, 1600, 900},  // MDA's nine-pixel cells, with bars at the sides
        {640, 350, 640, 480},
        {640, 350, 300, 200},  // smaller than the picture: pixels left out
    };
    const picture_box boxes[] = {{0, 0, 0, 0}, {8, 14, 23, 27}, {0, 0, 639, 349}, {631, 336, 639, 349}, {100, 5, 100, 5}};
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.window_w) + "x" + std::to_string(r.window_h));
        picture_scaler s;
        s.lay_out(r.picture_w, r.picture_h, fit_picture(r.window_w, r.window_h));
        const picture_rect& p = s.place();
        EXPECT_EQ(s.column(0), 0);
        EXPECT_EQ(s.row(0), 0);
        EXPECT_EQ(s.column(p.w - 1), r.picture_w * (p.w - 1) / p.w);
        for (picture_box b : boxes) {
            b.right = std::min(b.right, r.picture_w - 1);
            SCOPED_TRACE(std::to_string(b.left) + "," + std::to_string(b.top));
            picture_rect w = s.window_rect(b);
            // Every framebuffer pixel of the place lies in the rectangle exactly when
            // the picture pixel it shows lies in the box.
            for (int x = 0; x < p.w; ++x) {
                bool in_box = s.column(x) >= b.left && s.column(x) <= b.right;
                bool in_rect = p.x + x >= w.x && p.x + x < w.x + w.w;
                ASSERT_EQ(in_box, in_rect) << "column " << x;
            }
            for (int y = 0; y < p.h; ++y) {
                bool in_box = s.row(y) >= b.top && s.row(y) <= b.bottom;
                bool in_rect = p.y + y >= w.y && p.y + y < w.y + w.h;
                ASSERT_EQ(in_box, in_rect) << "row " << y;
            }
        }
    }
}

// ---- the window, offscreen ----

struct recording_sink : input_sink {
    std::vector<uint16_t> keys;
    std::vector<std::array<int, 3>> pointer;
    void key(uint16_t w) override { keys.push_back(w); }
    void mouse(int x, int y, int b) override { pointer.push_back({x, y, b}); }
};

struct window_offscreen : ::testing::Test {
    machine m{cpu_model::i386, time_mode::virtual_time};
    devices::video_adapter adapter{m, adapter_kind::ega};
    bios_video video{m, adapter};
    drivers::mouse_driver mouse{m};
    window_frontend window;

    void SetUp() override {
        // A real display only for the screenshot; everything else stays offscreen,
        // drawn in software (a GL driver loaded behind the renderer leaks at exit).
        if (!std::getenv("GW_SCREENSHOT")) {
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_RENDER_DRIVER", "software", 1);
            setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
        }
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        std::string error;
        if (!window.start(error)) GTEST_SKIP() << "no SDL video: " << error;
        video.reset();
    }
};

TEST_F(window_offscreen, presents_only_when_the_picture_changed) {
    window.present(adapter, &mouse);
    window.present(adapter, &mouse);
    EXPECT_EQ(window.pictures(), 1u);
    regs r;
    r.ah = 0x00;
    r.al = 0x10;
    video.int10(r);
    window.present(adapter, &mouse);
    EXPECT_EQ(window.pictures(), 2u);
    adapter.planes().set_pixel(3, 3, 4);
    window.present(adapter, &mouse);
    window.present(adapter, &mouse);
    EXPECT_EQ(window.pictures(), 3u);
    EXPECT_EQ(window.last_picture().at(3, 3), 0xAA0000u);
    r.ax = 0x1010;
    r.bx = 4;
    r.dh = 63;
    r.ch = 63;
    r.cl = 63;
    video.int10(r);
    window.present(adapter, &mouse);
    EXPECT_EQ(window.pictures(), 4u);
    EXPECT_EQ(window.last_picture().at(3, 3), 0xFFFFFFu);
}

TEST_F(window_offscreen, the_pointer_is_drawn_over_the_picture_not_into_video_memory) {
    regs r;
    r.ah = 0x00;
    r.al = 0x10;
    video.int10(r);
    mouse.install();
    r.ax = 0x0001;
    m.interrupt(0x33, r);  // show
    mouse.report(100, 50, 0);
    m.interrupt_point();  // the device interrupts
    uint64_t planes = adapter.planes().generation();
    window.present(adapter, &mouse);
    EXPECT_EQ(window.last_picture().at(100, 50), 0x000000u);   // the arrow's outline
    EXPECT_EQ(window.last_picture().at(101, 52), 0xFFFFFFu);   // its inside
    EXPECT_EQ(adapter.planes().generation(), planes);
    EXPECT_EQ(adapter.planes().pixel(101, 52), 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);  // one pointer: the PC's

    r.ax = 0x0002;
    m.interrupt(0x33, r);  // hide: drawn again without it
    window.present(adapter, &mouse);
    EXPECT_EQ(window.pictures(), 2u);
    EXPECT_EQ(window.last_picture().at(101, 52), 0x000000u);
    // While the PC shows none, the host's pointer shows over the window.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

// Each pixel of the window shows the picture's pixel it stands for, black beside
// the picture: after each picture drawn only where it changed, nothing stale is
// left behind.
TEST_F(window_offscreen, a_picture_drawn_in_parts_is_the_picture_drawn_whole) {
    auto present_and_check = [&](const char* what) {
        SCOPED_TRACE(what);
        window.present(adapter, &mouse);
        std::string error;
        rgb_image shot;
        ASSERT_TRUE(window.screenshot(shot, error)) << error;
        const rgb_image& picture = window.last_picture();
        picture_scaler scaler;
        scaler.lay_out(picture.width, picture.height, fit_picture(shot.width, shot.height));
        const picture_rect& p = scaler.place();
        std::vector<uint32_t> want(shot.pixels.size(), 0);
        for (int y = 0; y < p.h; ++y) {
            uint32_t* row = want.data() + size_t((p.y + y) * shot.width + p.x);
            if (y > 0 && scaler.row(y) == scaler.row(y - 1)) {
                std::copy(row - shot.width, row - shot.width + p.w, row);
                continue;
            }
            const uint32_t* from = picture.pixels.data() + size_t(scaler.row(y) * picture.width);
            for (int x = 0; x < p.w; ++x) row[x] = from[scaler.column(x)];
        }
        if (std::memcmp(shot.pixels.data(), want.data(), want.size() * sizeof want[0]) != 0) {
            size_t at = size_t(std::mismatch(shot.pixels.begin(), shot.pixels.end(), want.begin()).first -
                               shot.pixels.begin());
            ADD_FAILURE() << "pixel " << at % size_t(shot.width) << "," << at / size_t(shot.width);
        }
    };
    present_and_check("the first picture");
    regs r;
    for (char c : std::string("C:\\>dir\r\n")) {
        r.ah = 0x0E;
        r.al = uint8_t(c);
        video.int10(r);
        present_and_check("a character");
    }
    for (int i = 0; i < 30; ++i) {
        r.ah = 0x0E;
        r.al = i % 2 ? '\n' : 'x';
        video.int10(r);
    }
    present_and_check("the screen scrolled");
    r.ah = 0x00;
    r.al = 0x10;
    video.int10(r);
    adapter.planes().set_pixel(320, 175, 4);
    present_and_check("graphics");
    mouse.install();
    r.ax = 0x0001;
    m.interrupt(0x33, r);
    for (auto [x, y] : {std::array<int, 2>{100, 50}, {500, 300}, {3, 340}, {630, 5}}) {
        mouse.report(x, y, 0);
        m.interrupt_point();
        present_and_check("the pointer moved");
    }
    adapter.planes().set_pixel(639, 349, 14);
    present_and_check("the last pixel");
    EXPECT_EQ(window.pictures(), 17u);  // each one a new picture
}

TEST_F(window_offscreen, delivers_keys_text_and_pointer_and_reports_closing) {
    recording_sink sink;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_F1;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "x");
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.x = 0;
    e.button.y = 0;
    SDL_PushEvent(&e);
    EXPECT_TRUE(window.poll(sink));
    EXPECT_EQ(sink.keys, (std::vector<uint16_t>{0x3B00, 0x2D78}));
    // A display may add motion of its own; the press is there with the right button held.
    ASSERT_FALSE(sink.pointer.empty());
    EXPECT_EQ(sink.pointer.back()[2], 2);

    e = {};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    EXPECT_FALSE(window.poll(sink));
}

// ---- a test picture on a real display ----

void draw_test_picture() {
    gfx_set_video_mode(GFX_MODE_EGA_HIRES);
    gfx_remap_palette(2, 0, 32, 16);
    gfx_set_color(1);
    gfx_fill_rectangle(0, 14, 639, 313);
    gfx_set_color(0);
    for (int y = 21; y <= 315; y += 14) gfx_line(0, y, 639, y);
    // The six bevelled panels.
    for (int p = 0; p < 6; ++p) {
        int x1 = 216 * (p % 3), y1 = 42 + 140 * (p / 3), x2 = x1 + 207, y2 = y1 + 125;
        int l = x1 + 14, t = y1 + 12, r = x1 + 193, b = y2 - 12;
        gfx_set_color(15);
        gfx_fill_rectangle(x1, y1, x2, y2);
        gfx_set_color(7);
        gfx_rectangle(x1, y1, x2, y2);
        gfx_rectangle(l, t, r, b);
        gfx_line(x1, y2, l, b);
        gfx_line(x2, y1, r, t);
        gfx_set_color(0);
        gfx_fill_rectangle(l + 1, t + 1, r - 1, b - 1);
        gfx_set_color(8);
        gfx_flood_fill(x2 - 2, y1 + 4, 7);
        gfx_set_color(7);
        gfx_line(x1, y1, l, t);
        gfx_line(x2, y2, r, b);
    }
    const char* labels[] = {"AC Volts In", "AC Volts Out", "Battery Volts", ("Temperature \xF8" "C"), "UPS Status",
                            "Percent Load"};
    gfx_set_text_color(7);
    for (int p = 0; p < 6; ++p) {
        gfx_set_text_position(10 + 10 * (p / 3), 3 + 27 * (p % 3) + (22 - int(std::strlen(labels[p]))) / 2);
        gfx_out_text(labels[p]);
    }
    // A curve through a window whose values grow upward, in panel 0.
    gfx_set_viewport(51, 77, 181, 132);
    gfx_set_window(0, 250, 100, 200);
    gfx_set_color(4);
    gfx_move_to_w(0, 230);
    for (int i = 1; i <= 20; ++i) gfx_line_to_w(i * 5, 225 + 20 * ((i % 4) - 1.5) / 2);
    gfx_set_viewport_whole_screen();
    // Seven-segment "8" in green and the sixteen colours.
    gfx_set_viewport(230, 68, 408, 141);
    gfx_set_window(-3, -4, 84, 68);
    gfx_set_color(2);
    const double seg[7][4] = {{1, 0, 14, 1},  {0, 3, 1, 14},   {14, 3, 15, 14}, {3, 15, 12, 15.5},
                              {0, 16, 1, 28}, {14, 17, 15, 28}, {1, 30, 14, 31}};
    for (int d = 0; d < 3; ++d)
        for (const auto& s : seg) gfx_fill_rectangle_w(24 + 20 * d + s[0], 3 + s[1], 24 + 20 * d + s[2], 3 + s[3]);
    gfx_set_viewport_whole_screen();
    for (int c = 0; c < 16; ++c) {
        gfx_set_color(c);
        gfx_fill_rectangle(40 * c, 322, 40 * c + 39, 349);
    }
    gfx_set_text_color(14);
    gfx_set_text_position(1, 1);
    gfx_out_text("\xDA\xC4\xC4\xC2\xC4\xC4\xBF GridWard test picture \x18\x19\x1A\x1B \xB0\xB1\xB2\xDB \xC9\xCD\xBB");
}

// Where no Wayland display can be reached for want of a runtime directory (sudo,
// su, a service), a window that cannot open says so in gwpc's own words, with
// nothing from the libraries underneath on stderr. In a child, with the
// environment of such a user and a display that is not there.
TEST(window_no_display, fails_with_nothing_on_stderr_without_a_runtime_directory) {
    for (const char* runtime : {static_cast<const char*>(nullptr), "relative/dir"}) {
        int err[2];
        ASSERT_EQ(pipe(err), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(err[0]);
            dup2(err[1], 2);
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("WAYLAND_DISPLAY");
            if (runtime) setenv("XDG_RUNTIME_DIR", runtime, 1);
            else unsetenv("XDG_RUNTIME_DIR");
            setenv("DISPLAY", ":9731", 1);  // no X server there
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            window_frontend w;
            std::string error;
            bool opened = w.start(error);
            _exit(opened ? 3 : error.empty() ? 4 : 0);
        }
        close(err[1]);
        std::string said;
        char buf[512];
        for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) said.append(buf, size_t(n));
        close(err[0]);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_EQ(said, "") << "XDG_RUNTIME_DIR " << (runtime ? runtime : "unset");
    }
}

TEST(window_xvfb, screenshot_of_a_test_picture) {
    const char* path = std::getenv("GW_SCREENSHOT");
    if (!path) GTEST_SKIP() << "set GW_SCREENSHOT=FILE.png with a display to take it";
    testing::test_pc t([](pc_config& c) { c.mouse = true; });
    window_frontend window;
    std::string error;
    ASSERT_TRUE(window.start(error)) << error;
    rgb_image shot;
    t.add_program("PICTURE", [&](int, char**) {
        draw_test_picture();
        crt::regs r;
        r.ax = 0x0000;
        crt::int86(0x33, &r, &r);
        r.ax = 0x0001;
        crt::int86(0x33, &r, &r);
        crt::bioskey(0);
        return 0;
    });
    t.pc().m.present = [&] { return window.present(t.pc().adapter, &t.pc().mouse); };
    ASSERT_EQ(t.run("wait-prompt\ntype \"picture\\r\"\nwait 1s\nmouse 300 250\nwait 1s\n"), 0) << t.failure();
    window.present(t.pc().adapter, &t.pc().mouse);
    ASSERT_TRUE(window.screenshot(shot, error)) << error;
    ASSERT_TRUE(write_png(path, shot, error)) << error;
    std::string flat = std::string(path) + ".screen.png";
    ASSERT_TRUE(write_png(flat, t.pc().adapter.scan_out(), error)) << error;
}

}  // namespace
}  // namespace pc
