// The kit belongs to the run of a program: a second start of the same program
// finds it as new, and a resident program's handler finds its own kit while
// another program runs.
#include <gtest/gtest.h>

#include "pc/bios/key_codes.h"
#include "pc/crt/crt.h"
#include "pc/gfx/gfx.h"
#include "pc/kit/kit_display.h"
#include "pc/kit/kit_keys.h"
#include "pc/kit/kit_window.h"
#include "tests/support/test_pc.h"

namespace pc::testing {
namespace {

struct kit_seen {
    int driver = -1, screen_files = -1, key_waiting = -1;
    uint16_t cell = 0;  // character and attribute of the top-left cell after 'A' in attribute 07h
};

kit_seen look_at_the_kit() {
    kit_seen s;
    s.driver = kit_display_driver();
    s.screen_files = kit_screen_files_enabled();
    s.key_waiting = kit_key_waiting();
    return s;
}

TEST(kit_run_state, a_second_start_of_a_program_finds_the_kit_as_new) {
    test_pc t([](pc_config& c) { c.video = adapter_kind::mda; });
    kit_seen first, second;
    int starts = 0;
    t.add_program("KIT", [&](int, char**) {
        kit_seen& seen = ++starts == 1 ? first : second;
        if (starts == 1) {
            EXPECT_EQ(gfx_set_video_mode(GFX_MODE_MONO_TEXT), GFX_OK);
        }
        seen = look_at_the_kit();
        // The second start sets no mode: the mode the first one left still fits.
        EXPECT_EQ(kit_open_display(KIT_DRIVER_MONO_TEXT), 1);
        kit_put_cell(0, 0, 'A', 0x07);
        seen.cell = crt::peek(0xB000, 0);
        // All of this is left behind, the display still open.
        kit_map_attribute(0x07, 7, 0);
        kit_enable_screen_files();
        kit_push_key(key_codes::f1);
        kit_window_paint(kit_window_create(&sedwin_Class), KIT_PAINT_ALL);
        return 0;
    });
    ASSERT_EQ(t.run("wait-prompt\ntype \"kit\\r\"\nwait-prompt\ntype \"kit\\r\"\nwait-prompt\n"), 0) << t.failure();
    ASSERT_EQ(starts, 2);
    for (const kit_seen* s : {&first, &second}) {
        EXPECT_EQ(s->driver, 0);
        EXPECT_EQ(s->screen_files, 0);
        EXPECT_EQ(s->key_waiting, 0);
        EXPECT_EQ(s->cell, 0x0741);  // attribute 07h unmapped
    }
}

TEST(kit_run_state, a_resident_programs_handler_finds_its_own_kit) {
    test_pc t;
    kit_seen foreground, resident, foreground_after;
    uint16_t resident_key = 0, foreground_key = 0;
    t.add_program("RES", [&](int, char**) -> int {
        kit_enable_screen_files();
        kit_push_key(key_codes::f1);
        crt::setvect(0x60, crt::interrupt_handler([&](crt::regs&) {
            resident = look_at_the_kit();
            resident_key = kit_read_key();
        }));
        crt::keep(0, 0x40);
    });
    t.add_program("FG", [&](int, char**) {
        foreground = look_at_the_kit();
        kit_push_key(key_codes::enter);
        crt::regs r;
        crt::int86(0x60, &r, &r);
        foreground_after = look_at_the_kit();
        foreground_key = kit_read_key();
        return 0;
    });
    ASSERT_EQ(t.run("wait-prompt\ntype \"res\\r\"\nwait-prompt\ntype \"fg\\r\"\nwait-prompt\n"), 0) << t.failure();
    EXPECT_EQ(foreground.screen_files, 0);
    EXPECT_EQ(foreground.key_waiting, 0);
    EXPECT_EQ(resident.screen_files, 1);
    EXPECT_EQ(resident.key_waiting, 1);
    EXPECT_EQ(resident_key, key_codes::f1);
    EXPECT_EQ(foreground_after.screen_files, 0);
    EXPECT_EQ(foreground_key, key_codes::enter);  // its own push, which the resident's read left alone
}

}  // namespace
}  // namespace pc::testing
