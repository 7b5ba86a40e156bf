/*
 * Pins down the key words that the BIOS key lookups return, by comparing them with literal values
 * and with each other. Tables of input and expected word cover names, typed characters, text
 * characters, character keys held with Alt or Ctrl, and special keys with their modifiers. Two
 * loops check what a table could miss: printable characters do not collide, and letters agree
 * across the ways of asking for them. The tests share no state, so they can run in any order.
 */
#include "pc/bios/keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace pc {
namespace {

// Ctrl-Break and 0x0 both give 0000h, so a zero word is a valid result and only the return value
// tells success from failure.
TEST(keys_name, named_keys_give_their_bios_words_in_any_case) {
    struct row {
        const char* name;
        uint16_t word;
    };
    for (row r : {
             row{"Esc", 0x011B},        row{"ENTER", 0x1C0D},     row{"tab", 0x0F09},
             row{"Backspace", 0x0E08},  row{"space", 0x3920},     row{"Ins", 0x5200},
             row{"del", 0x5300},        row{"Home", 0x4700},      row{"end", 0x4F00},
             row{"PgUp", 0x4900},       row{"pgdn", 0x5100},      row{"up", 0x4800},
             row{"Down", 0x5000},       row{"left", 0x4B00},      row{"RIGHT", 0x4D00},
             row{"f1", 0x3B00},         row{"F9", 0x4300},        row{"f10", 0x4400},
             row{"F11", 0x8500},        row{"f12", 0x8600},       row{"Ctrl-PgUp", 0x8400},
             row{"ctrl-pgdn", 0x7600},  row{"Ctrl-Break", 0x0000}, row{"alt-a", 0x1E00},
             row{"Alt-X", 0x2D00},      row{"alt-q", 0x1000},     row{"alt-m", 0x3200},
             row{"Alt-1", 0x7800},      row{"alt-9", 0x8000},     row{"alt-0", 0x8100},
             row{"Ctrl-C", 0x2E03},     row{"ctrl-m", 0x320D},    row{"ctrl-a", 0x1E01},
             row{"CTRL-Z", 0x2C1A},     row{"0x1C0D", 0x1C0D},    row{"0X1c0d", 0x1C0D},
             row{"0x0", 0x0000},        row{"0xffff", 0xFFFF},
         }) {
        // Start from a value no row expects, so a lookup that returns true without storing a word
        // is caught, even in the rows that expect 0000h.
        uint16_t word = 0xDEAD;
        EXPECT_TRUE(key_for_name(r.name, word)) << r.name;
        EXPECT_EQ(word, r.word) << r.name;
    }
}

// Near misses: a number needs its 0x and must fit 16 bits, so 0x10000 is refused while 0xffff
// passes; function keys stop at f12 and take no leading zero; spaces around a name are not
// trimmed. A refused name must leave the caller's word as it was.
TEST(keys_name, meaningless_names_are_refused) {
    for (const char* name : {"", "5", "1C0D", "0x", "0x10000", "0x1g", "f0", "f13", "f01", "f1x",
                             "alt-", "alt-ab", "alt-!", "ctrl-", "ctrl-1", "ctrl-up", " esc", "esc ",
                             "escape", "a", "enterenterenterenter"}) {
        uint16_t word = 0xBEEF;
        EXPECT_FALSE(key_for_name(name, word)) << '"' << name << '"';
        EXPECT_EQ(word, 0xBEEF) << name;
    }
}

TEST(keys_char, characters_give_us_keyboard_words) {
    struct row {
        uint8_t c;
        uint16_t word;
    };
    for (row r : {
             row{'A', 0x1E41},  row{'a', 0x1E61},  row{'z', 0x2C7A},  row{'P', 0x1950},
             row{'0', 0x0B30},  row{'1', 0x0231},  row{'!', 0x0221},  row{'@', 0x0340},
             row{')', 0x0B29},  row{'-', 0x0C2D},  row{'_', 0x0C5F},  row{'=', 0x0D3D},
             row{'+', 0x0D2B},  row{'[', 0x1A5B},  row{'}', 0x1B7D},  row{';', 0x273B},
             row{'"', 0x2822},  row{'`', 0x2960},  row{'~', 0x297E},  row{'\\', 0x2B5C},
             row{'|', 0x2B7C},  row{',', 0x332C},  row{'>', 0x343E},  row{'?', 0x353F},
             row{' ', 0x3920},  row{0x0D, 0x1C0D}, row{0x09, 0x0F09}, row{0x08, 0x0E08},
             row{0x1B, 0x011B}, row{0x0A, 0x1C0A}, row{0x03, 0x2E03}, row{0x1A, 0x2C1A},
             row{0x1C, 0x2B1C}, row{0x1D, 0x1B1D}, row{0x1E, 0x071E}, row{0x1F, 0x0C1F},
             row{0x00, 0x0300}, row{0x7F, 0x0E7F}, row{0x80, 0x0080}, row{0xE1, 0x00E1},
             row{0xFF, 0x00FF},
         }) {
        EXPECT_EQ(key_for_char(r.c), r.word) << "char " << int(r.c);
    }
}

TEST(keys_char, every_printable_character_has_its_own_key_word) {
    std::set<uint16_t> seen;
    // 7Fh is left out because it is not printable; the table above gives it Backspace's scan code,
    // 0E7Fh.
    for (int c = 0x20; c < 0x7F; ++c) {
        uint16_t w = key_for_char(uint8_t(c));
        EXPECT_EQ(w & 0xFF, c) << "char " << c;
        // Scan code 0 marks characters entered on the Alt-keypad, so a printable one must name a
        // real key.
        EXPECT_NE(w >> 8, 0) << "char " << c;
        EXPECT_TRUE(seen.insert(w).second) << "char " << c;
    }
    // Shift changes the character, not the key.
    for (char c = 'a'; c <= 'z'; ++c) EXPECT_EQ(key_for_char(c) >> 8, key_for_char(c - 32) >> 8) << c;
}

// For 'c' the typed word is 2E63h, Alt-C is 2E00h and Ctrl-C is 2E03h: the scan code stays and
// only the low byte changes.
TEST(keys_char, letters_agree_with_their_alt_and_ctrl_names) {
    for (char c = 'a'; c <= 'z'; ++c) {
        uint16_t alt = 0, ctrl = 0;
        // ASSERT, because after a failed lookup the comparisons below would only test the initial
        // zeros.
        ASSERT_TRUE(key_for_name(std::string("alt-") + c, alt));
        ASSERT_TRUE(key_for_name(std::string("ctrl-") + c, ctrl));
        EXPECT_EQ(alt, key_for_char(c) & 0xFF00) << c;
        EXPECT_EQ(ctrl, (key_for_char(c) & 0xFF00) | (c - 'a' + 1)) << c;
        // Typing a control character is pressing Ctrl with the letter, except for
        // the codes that have keys of their own.
        uint8_t code = uint8_t(c - 'a' + 1);
        // For instance 0Dh typed is Enter, 1C0Dh, while the name Ctrl-M gives 320Dh; 0Ah likewise
        // comes back with Enter's scan code, 1C0Ah.
        if (code != 0x08 && code != 0x09 && code != 0x0A && code != 0x0D) {
            EXPECT_EQ(key_for_char(code), ctrl) << c;
        }
    }
}

// Both characters of a key must give the same answer: '1' and '!' are 7800h with Alt. Zero means
// the combination gives nothing, but '2' with Ctrl is 0300h, character 0 with a scan code, and so
// still counts as a key.
TEST(keys_combination, alt_and_ctrl_with_character_keys) {
    struct row {
        uint8_t c;
        uint16_t alt, ctrl;
    };
    for (row r : {
             row{'a', 0x1E00, 0x1E01}, row{'C', 0x2E00, 0x2E03}, row{'q', 0x1000, 0x1011},
             row{'1', 0x7800, 0x0000}, row{'!', 0x7800, 0x0000}, row{'0', 0x8100, 0x0000},
             row{'2', 0x7900, 0x0300}, row{'6', 0x7D00, 0x071E}, row{'-', 0x8200, 0x0C1F},
             row{'=', 0x8300, 0x0000}, row{'+', 0x8300, 0x0000}, row{'[', 0x1A00, 0x1A1B},
             row{']', 0x1B00, 0x1B1D}, row{'\\', 0x2B00, 0x2B1C}, row{'/', 0x3500, 0x0000},
             row{' ', 0x3920, 0x0000}, row{0x80, 0x0000, 0x0000}, row{0x09, 0x0000, 0x0000},
         }) {
        EXPECT_EQ(alt_key_for_char(r.c), r.alt) << "char " << int(r.c);
        EXPECT_EQ(ctrl_key_for_char(r.c), r.ctrl) << "char " << int(r.c);
    }
}

TEST(keys_char, text_gives_ascii_its_key_and_every_other_character_scan_code_zero) {
    struct row {
        uint8_t c;
        uint16_t word;
    };
    // 15h is the paragraph sign, 01h the smiling face: glyphs, not Ctrl keys.
    for (row r : {row{'a', 0x1E61}, row{'~', 0x297E}, row{' ', 0x3920}, row{0x15, 0x0015}, row{0x01, 0x0001},
                  row{0x7F, 0x007F}, row{0x82, 0x0082}, row{0xC9, 0x00C9}}) {
        EXPECT_EQ(key_for_text(r.c), r.word) << "char " << int(r.c);
    }
}

// Up and Enter show that Shift may change nothing, Tab and the function keys that it can give
// another word.
TEST(keys_special, keys_alone_and_with_shift_ctrl_and_alt) {
    struct row {
        pc_key k;
        uint16_t plain, shift, ctrl, alt;
    };
    for (row r : {
             row{pc_key::up, 0x4800, 0x4800, 0x8D00, 0x9800},
             row{pc_key::page_down, 0x5100, 0x5100, 0x7600, 0xA100},
             row{pc_key::f1, 0x3B00, 0x5400, 0x5E00, 0x6800},
             row{function_key(10), 0x4400, 0x5D00, 0x6700, 0x7100},
             row{function_key(12), 0x8600, 0x8800, 0x8A00, 0x8C00},
             row{pc_key::enter, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
             row{pc_key::tab, 0x0F09, 0x0F00, 0x9400, 0xA500},
             row{pc_key::backspace, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
         }) {
        SCOPED_TRACE(int(r.k));
        EXPECT_EQ(key_word(r.k), r.plain);
        EXPECT_EQ(key_word(r.k, {.shift = true}), r.shift);
        EXPECT_EQ(key_word(r.k, {.ctrl = true}), r.ctrl);
        EXPECT_EQ(key_word(r.k, {.alt = true}), r.alt);
        EXPECT_EQ(key_word(r.k, {.shift = true, .ctrl = true, .alt = true}), r.ctrl);  // Ctrl wins
        // With Ctrl up, Alt hides Shift: for F1 the word is 6800h, not the 5400h of Shift alone.
        EXPECT_EQ(key_word(r.k, {.shift = true, .alt = true}), r.alt);
    }
}

}  // namespace
}  // namespace pc
