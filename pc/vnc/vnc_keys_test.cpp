// A viewer's keysyms give the words of the one key table: the names scenarios use,
// and the same words the terminal and the window give for the same keys.
#include "pc/vnc/vnc_keys.h"

#include <gtest/gtest.h>
#include <rfb/keysym.h>

#include <vector>

#include "pc/bios/keys.h"

namespace pc {
namespace {

// Presses the modifiers, the key, and lets them go: the words typed.
std::vector<uint16_t> press(vnc_keyboard& k, std::vector<uint32_t> held, uint32_t keysym) {
    std::vector<uint16_t> words;
    uint16_t w;
    for (uint32_t m : held) EXPECT_FALSE(k.key(true, m, w));
    if (k.key(true, keysym, w)) words.push_back(w);
    EXPECT_FALSE(k.key(false, keysym, w));
    for (uint32_t m : held) EXPECT_FALSE(k.key(false, m, w));
    return words;
}

TEST(vnc_keys, keysyms_give_the_words_scenarios_name) {
    struct row {
        std::vector<uint32_t> held;
        uint32_t keysym;
        const char* name;
    };
    const row rows[] = {
        {{}, XK_F1, "F1"},
        {{}, XK_F10, "F10"},
        {{}, XK_F12, "F12"},
        {{}, XK_Escape, "Esc"},
        {{}, XK_Return, "Enter"},
        {{}, XK_KP_Enter, "Enter"},
        {{}, XK_Up, "Up"},
        {{}, XK_KP_Up, "Up"},  // the keypad without Num Lock
        {{}, XK_Page_Down, "PgDn"},
        {{XK_Control_L}, XK_Page_Up, "Ctrl-PgUp"},
        {{XK_Control_R}, XK_Page_Down, "Ctrl-PgDn"},
        {{XK_Alt_L}, 'p', "Alt-P"},
        {{XK_Alt_L}, '1', "Alt-1"},
        {{XK_Meta_L}, '6', "Alt-6"},  // viewers that send Alt as Meta
        {{XK_Control_L}, 'c', "Ctrl-C"},
        {{XK_Control_L, XK_Shift_L}, 'C', "Ctrl-C"},
        {{XK_Control_L}, XK_Pause, "Ctrl-Break"},
        {{}, XK_BackSpace, "Backspace"},
        {{}, XK_Tab, "Tab"},
        {{}, XK_Delete, "Del"},
        {{}, ' ', "Space"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        uint16_t want = 0xFFFF;
        ASSERT_TRUE(key_for_name(r.name, want));
        vnc_keyboard k;
        EXPECT_EQ(press(k, r.held, r.keysym), std::vector<uint16_t>{want});
    }
}

TEST(vnc_keys, characters_shifted_keys_and_what_types_nothing) {
    struct row {
        std::vector<uint32_t> held;
        uint32_t keysym;
        std::vector<uint16_t> words;
    };
    const row rows[] = {
        {{}, 'a', {0x1E61}},
        {{XK_Shift_L}, 'A', {0x1E41}},  // the keysym is already shifted
        {{XK_Shift_R}, '~', {0x297E}},
        {{XK_Shift_L}, XK_F1, {0x5400}},
        {{XK_Alt_R}, XK_F1, {0x6800}},
        {{XK_Shift_L}, XK_ISO_Left_Tab, {0x0F00}},
        {{XK_Control_L}, XK_Up, {0x8D00}},
        {{XK_Alt_L}, '-', {0x8200}},
        {{XK_Control_L}, '[', {0x1A1B}},
        {{}, XK_KP_5, {0x0635}},  // Num Lock on: digits
        {{}, XK_KP_Add, {0x0D2B}},
        {{}, XK_degree, {0x00F8}},       // Latin-1: code page 437's degree sign
        {{}, 0x01002500, {0x00C4}},      // Unicode keysym: ─
        {{}, XK_EuroSign, {}},           // code page 437 has no euro sign
        {{XK_ISO_Level3_Shift}, '@', {0x0340}},  // AltGr composes, and the character comes
        {{}, XK_Shift_L, {}},
        {{}, XK_Caps_Lock, {}},
        {{XK_Control_L}, XK_degree, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.keysym);
        vnc_keyboard k;
        EXPECT_EQ(press(k, r.held, r.keysym), r.words);
    }
}

TEST(vnc_keys, a_modifier_counts_while_either_side_is_held) {
    vnc_keyboard k;
    uint16_t w = 0;
    k.key(true, XK_Control_L, w);
    k.key(true, XK_Control_R, w);
    k.key(false, XK_Control_L, w);
    ASSERT_TRUE(k.key(true, 'c', w));
    EXPECT_EQ(w, 0x2E03);  // still Ctrl-C: the right one is down
    k.key(false, XK_Control_R, w);
    ASSERT_TRUE(k.key(true, 'c', w));
    EXPECT_EQ(w, 0x2E63);
}

}  // namespace
}  // namespace pc
