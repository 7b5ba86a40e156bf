// Forms and menus: bound fields edited in place, radio groups, buttons and their
// codes, the special-key function, grid movement, the select code, Esc, the mouse.
#include <cstring>
#include <vector>

#include "tests/kit/kit_fixture.h"

namespace pc::testing {
namespace {

// What a parameter form edits.
struct settings {
    int16_t port[3] = {1, 0, 0};  // signed, as the configuration record keeps its flags
    uint16_t tone = 0;
    char phone[6] = "12";
    int16_t delay = 5;
};

// Fields 0-2 a radio group, 3 a check box, 4 text (5 characters), 5 a number,
// 6 a display, 7 and 8 buttons with codes 11 and 12.
kit_window* settings_form(settings& s, char* title) {
    kit_window* w = boxed_window(5, 10, 6, 40);
    const kit_field_spec specs[] = {
        {KIT_FIELD_RADIO, 0, 2, 0, "COM1", 0, 1}, {KIT_FIELD_RADIO, 0, 12, 0, "COM2", 0, 1},
        {KIT_FIELD_RADIO, 0, 22, 0, "COM3", 0, 1}, {KIT_FIELD_CHECK, 1, 2, 0, "Tone", 0, 0},
        {KIT_FIELD_TEXT, 2, 2, 5, "", 0, 0},       {KIT_FIELD_NUMBER, 3, 2, 4, "", 0, 0},
        {KIT_FIELD_DISPLAY, 4, 2, 20, "", 0, 0},   {KIT_FIELD_BUTTON, 5, 2, 0, " Apply ", 11, 0},
        {KIT_FIELD_BUTTON, 5, 12, 0, " Save ", 12, 0},
    };
    for (const kit_field_spec& f : specs) kit_field_add(w, &f);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(kit_field_bind_flag(w, i, &s.port[i]), 1);
    EXPECT_EQ(kit_field_bind_flag(w, 3, &s.tone), 1);
    EXPECT_EQ(kit_field_bind_text(w, 4, s.phone, 5), 1);
    EXPECT_EQ(kit_field_bind_number(w, 5, &s.delay), 1);
    EXPECT_EQ(kit_field_bind_text(w, 6, title, 0), 1);
    EXPECT_EQ(kit_field_bind_flag(w, 4, &s.tone), 0);  // a text field holds no flag
    kit_window_set_mouse(w, &sedmou_Click);
    return w;
}

// Enter on a button selects it, Enter on the flags does nothing, the rest goes
// to the grid movement.
int enter_selects_buttons(kit_window* w, uint16_t key) {
    if (key == 0x1C0D && kit_form_cursor(w) >= 7) {
        kit_push_key(KIT_SELECT);
        return 1;
    }
    if (key == 0x1C0D && kit_form_cursor(w) <= 3) return 1;
    return inter_field_grid(w, key);
}

struct form_run {
    settings s;
    int code = -99;
    std::string screen;
    text_screen cells;  // what the screen held when the run ended
};

form_run run_settings(const std::string& keys, bool with_key_function = true, kit_setup setup = {}) {
    kit_pc k(setup);
    form_run out;
    char title[24] = "Communication";
    k.run(
        [&] {
            kit_mouse_support(1);
            kit_window* w = settings_form(out.s, title);
            if (with_key_function) kit_form_set_key_function(w, enter_selects_buttons);
            kit_form_set_cursor(w, 0);
            kit_window_paint(w, KIT_PAINT_ALL);
            out.code = kit_window_run(w);
            out.screen = k.screen();
            out.cells = k.t.pc().screen();
            kit_window_destroy(w);
            kit_close_display();
        },
        "wait 1s\n" + keys + "\nwait 1s\n");
    return out;
}

TEST(kit_form, edits_go_straight_into_the_bound_variables) {
    // Right to COM2 and select it, down to the check box and flip it, down into
    // the phone number (typed past its 5 characters, one rubbed out), down to the
    // number, whose first digit replaces it; Esc ends the form with its own code.
    form_run r = run_settings("key right space down space down\ntype \"3456789\"\nkey backspace down\n"
                              "type \"57\"\nkey esc");
    EXPECT_EQ(r.code, KIT_ESCAPED);
    EXPECT_EQ(r.s.port[0], 0);
    EXPECT_EQ(r.s.port[1], 1);
    EXPECT_EQ(r.s.port[2], 0);
    EXPECT_EQ(r.s.tone, 1);
    EXPECT_STREQ(r.s.phone, "1234");
    EXPECT_EQ(r.s.delay, 57);
    EXPECT_NE(r.screen.find("( ) COM1  (*) COM2  ( ) COM3"), std::string::npos) << r.screen;
    EXPECT_NE(r.screen.find("[X] Tone"), std::string::npos);
    EXPECT_NE(r.screen.find("Communication"), std::string::npos);
    EXPECT_NE(r.screen.find("  57"), std::string::npos);
}

TEST(kit_form, a_number_field_takes_what_its_cells_show_and_a_digit_on_entry_replaces_it) {
    struct row {
        const char* typed;  // on the number field (4 cells, holding 5), just entered
        int16_t value;
    };
    const row rows[] = {
        {"12", 12},        // replaced, not 512
        {"12345", 1234},   // the fifth digit would not show
        {"999-", -999},    // the sign needs a cell too
        {"1234-", 1234},
        {"", 5},
        {"-7", -7},        // a sign on entry starts the new value too, not -57
        {"-", 0},          // ... and waits for its digits
        {"--7", 7},        // a second sign takes the first back
        {"-07", -7},
        {"-999", -999},
        {"-1234", -123},   // four digits and the sign would not show
        {"7-", -7},        // a sign after the digits turns them round
        {"-7-", 7},
        {"0-7", -7},       // 0 has nothing to turn round: the sign waits
    };
    for (const row& r : rows) {
        form_run f = run_settings(std::string("key down down down\ntype \"") + r.typed + "\"\nkey esc");
        EXPECT_EQ(f.s.delay, r.value) << r.typed;
    }
    // The waiting sign shows in the field, and Backspace takes it back.
    form_run sign = run_settings("key down down down\ntype \"-\"\nkey esc");
    EXPECT_NE(sign.screen.find("   -"), std::string::npos) << sign.screen;
    EXPECT_EQ(run_settings("key down down down\ntype \"-\"\nkey backspace\ntype \"7\"\nkey esc").s.delay, 7);
    // A sign left waiting is dropped when the cursor leaves the field, which shows the 0 it holds.
    form_run left = run_settings("key down down down\ntype \"-\"\nkey up\nkey esc");
    EXPECT_EQ(left.s.delay, 0);
    EXPECT_NE(left.screen.find("   0"), std::string::npos) << left.screen;
    EXPECT_EQ(left.screen.find("   -"), std::string::npos) << left.screen;
    // Backspace edits the value that is there.
    EXPECT_EQ(run_settings("key down down down backspace\ntype \"7\"\nkey esc").s.delay, 7);
    EXPECT_EQ(run_settings("key down down down\ntype \"4\"\nkey up down\ntype \"2\"\nkey esc").s.delay, 2);
}

TEST(kit_form, a_text_field_under_the_cursor_shows_its_editing_place) {
    for (kit_setup setup : {kit_setup{adapter_kind::cga, KIT_DRIVER_COLOR_TEXT, false}, kit_setup{}}) {
        // The phone field's inside starts at row 8, column 13; "12" is in it.
        form_run r = run_settings("key down down left esc", true, setup);
        auto attr = [&](int col) { return r.cells.attrs[8][col]; };
        EXPECT_EQ(attr(13), 0x4E) << setup.driver;  // the field in the cursor's colours
        EXPECT_EQ(attr(14), 0xE4) << setup.driver;  // the editing place, turned round
        EXPECT_EQ(attr(15), 0x4E) << setup.driver;
        EXPECT_EQ(r.cells.chars[8][14], '2');
    }
}

TEST(kit_form, a_radio_group_keeps_one_flag_set) {
    form_run r = run_settings("key right right space left space right right space esc");
    EXPECT_EQ(r.s.port[0] + r.s.port[1] + r.s.port[2], 1);
    EXPECT_EQ(r.s.port[2], 1);
}

TEST(kit_form, the_special_key_function_sees_enter_first) {
    struct row {
        const char* keys;
        int code;
    };
    const row rows[] = {
        {"key enter down down down down enter", 11},     // Enter on a flag stays; on Apply it selects
        {"key down down down down right enter", 12},     // grid movement to Save
        {"key down down down down tab enter", 12},       // Tab moves in field order
        {"key down down down down right left enter", 11},
        {"key down down down down esc", KIT_ESCAPED},
    };
    for (const row& c : rows) EXPECT_EQ(run_settings(c.keys).code, c.code) << c.keys;
    // Without the key function Enter only moves on, and the buttons take the select code.
    EXPECT_EQ(run_settings("key enter enter enter enter enter enter esc", false).code, KIT_ESCAPED);
    EXPECT_EQ(run_settings("key up up 0x4605", false).code, 11);
}

TEST(kit_form, grid_movement_goes_to_the_nearest_field_in_that_direction) {
    kit_pc k;
    std::vector<int> seen;
    k.run(
        [&] {
            kit_window* w = boxed_window(2, 2, 6, 50);
            uint16_t flags[5] = {};
            // A 2 x 2 grid with a field further off in the first row.
            const kit_field_spec specs[] = {
                {KIT_FIELD_CHECK, 0, 0, 0, "a", 0, 0}, {KIT_FIELD_CHECK, 0, 10, 0, "b", 0, 0},
                {KIT_FIELD_CHECK, 0, 30, 0, "e", 0, 0}, {KIT_FIELD_CHECK, 2, 1, 0, "c", 0, 0},
                {KIT_FIELD_CHECK, 2, 11, 0, "d", 0, 0},
            };
            for (int i = 0; i < 5; ++i) {
                kit_field_add(w, &specs[i]);
                kit_field_bind_flag(w, i, &flags[i]);
            }
            kit_form_set_key_function(w, [&](kit_window* win, uint16_t key) {
                seen.push_back(kit_form_cursor(win));
                return inter_field_grid(win, key);
            });
            kit_window_run(w);
        },
        "wait 1s\nkey right down left up up left right right right esc\nwait 1s\n");
    // a b e / c d: right to b, down to d, left to c, up to a, up and left stay,
    // right twice to e, right stays.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 4, 3, 0, 0, 0, 1, 2, 2}));
}

TEST(kit_form, a_click_on_a_field_acts_on_it) {
    kit_setup with_mouse{adapter_kind::ega, KIT_DRIVER_EGA_GRAPHICS, true};
    // The window's inside starts at row 6, column 11; a cell's middle pixel.
    auto at = [](int row, int col) {
        return "mouse " + std::to_string((11 + col) * 8 + 4) + " " + std::to_string((6 + row) * 14 + 7) + " left\n";
    };
    form_run r = run_settings(at(1, 3) + at(0, 23) + at(5, 13), true, with_mouse);
    EXPECT_EQ(r.s.tone, 1);
    EXPECT_EQ(r.s.port[2], 1);
    EXPECT_EQ(r.s.port[0], 0);
    EXPECT_EQ(r.code, 12);
}

TEST(kit_form, a_greedy_window_ends_on_a_click_beside_its_fields) {
    kit_pc k({adapter_kind::ega, KIT_DRIVER_EGA_GRAPHICS, true});
    int plain = -99, greedy = -99;
    k.run(
        [&] {
            kit_mouse_support(1);
            for (const kit_mouse_class* m : {&sedmou_Click, &sedmou_GreedyClick}) {
                kit_window* w = boxed_window(10, 20, 1, 20);
                kit_field_spec ok{KIT_FIELD_BUTTON, 0, 1, 0, " OK ", 7, 0};
                kit_field_add(w, &ok);
                kit_window_set_mouse(w, m);
                (m == &sedmou_Click ? plain : greedy) = kit_window_run(w);
                kit_window_destroy(w);
            }
            kit_close_display();
        },
        "wait 1s\nmouse 10 10 left\nkey esc\nwait 1s\nmouse 10 10 left\nwait 1s\n");
    EXPECT_EQ(plain, KIT_ESCAPED);  // the click beside the field changed nothing
    EXPECT_EQ(greedy, 0);
}

TEST(kit_form, a_menu_returns_the_chosen_items_code) {
    struct row {
        const char* keys;
        int code;
    };
    // Two columns: Analysis and Exit, then Temperature beside Analysis. Up and
    // Down stay in their column, Left and Right go to the nearest row of the next
    // column; every arrow goes round the ends.
    const row rows[] = {{"key enter", 11},
                        {"key down enter", 16},
                        {"key up enter", 16},
                        {"key down down enter", 11},
                        {"key right enter", 34},
                        {"key right down enter", 34},
                        {"key right right enter", 11},
                        {"key left enter", 34},
                        {"key down right enter", 34},
                        {"key down right left enter", 11},
                        {"key esc", KIT_ESCAPED}};
    for (const row& c : rows) {
        for (kit_setup setup : {kit_setup{}, kit_setup{adapter_kind::cga, KIT_DRIVER_COLOR_TEXT, false},
                                kit_setup{adapter_kind::mda, KIT_DRIVER_MONO_TEXT, false}}) {
            kit_pc k(setup);
            int code = -99;
            std::string screen;
            k.run(
                [&] {
                    kit_window* menu = boxed_window(1, 1, 2, 40);
                    const kit_field_spec items[] = {{KIT_FIELD_ITEM, 0, 1, 0, "Analysis", 11, 0},
                                                    {KIT_FIELD_ITEM, 1, 1, 0, "Exit", 16, 0},
                                                    {KIT_FIELD_ITEM, 0, 20, 0, "Temperature", 34, 0}};
                    for (const kit_field_spec& i : items) kit_field_add(menu, &i);
                    code = kit_menu_run(menu);
                    screen = k.screen();
                },
                std::string("wait 1s\n") + c.keys + "\nwait 1s\n");
            EXPECT_EQ(code, c.code) << c.keys << " driver " << setup.driver;
            EXPECT_NE(screen.find("│ Analysis" + std::string(11, ' ') + "Temperature"), std::string::npos) << screen;
        }
    }
}

// A read-only view: its key function takes every key and ends the run itself;
// the key-wait hook turns a right click into Esc, which the function lets through.
TEST(kit_form, a_key_function_and_a_hook_end_a_window_between_them) {
    kit_pc k({adapter_kind::ega, KIT_DRIVER_EGA_GRAPHICS, true});
    int by_function = -99, by_hook = -99;
    std::vector<uint16_t> seen;
    k.run(
        [&] {
            kit_mouse_support(1);
            kit_window* view = boxed_window(2, 4, 10, 60);
            kit_form_set_key_function(view, [&](kit_window* w, uint16_t key) {
                seen.push_back(key);
                if (key == 0x3B00) kit_form_exit(w, 7);
                return key == 0x011B ? 0 : 1;
            });
            by_function = kit_window_run(view);
            kit_set_key_wait_hook([](int code) -> uint16_t {
                kit_mouse_event* m = kit_mouse_refresh();
                if (code < 2 && (m->event & 0x18) && !(m->event & KIT_MOUSE_CLEARED)) return 0x011B;
                return KIT_NO_KEY;
            });
            kit_mouse_refresh()->event = KIT_MOUSE_CLEARED;
            by_hook = kit_window_run(view);
            kit_set_key_wait_hook(nullptr);
            kit_window_destroy(view);
            kit_close_display();
        },
        "wait 1s\nkey up f1\nwait 1s\nmouse 300 100 right\nwait 1s\n");
    EXPECT_EQ(by_function, 7);
    EXPECT_EQ(by_hook, KIT_ESCAPED);
    // The right click also reached the function, as the kit's mouse codes, before the hook's Esc.
    EXPECT_EQ(seen, (std::vector<uint16_t>{0x4800, 0x3B00, KIT_MOUSE_RIGHT_DOWN, 0x011B}));
}

}  // namespace
}  // namespace pc::testing
