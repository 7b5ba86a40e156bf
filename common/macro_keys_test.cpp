#include "common/macro_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint16_t> keys_of(const std::string& text) {
    uint16_t keys[macro_max_keys];
    int n = translate_macro_text(text.c_str(), keys, macro_max_keys);
    if (n < 0) return {0xDEAD};
    return std::vector<uint16_t>(keys, keys + n);
}

TEST(macro_notation, each_item_of_the_notation_gives_its_key_word) {
    struct row {
        const char* text;
        std::vector<uint16_t> keys;
    };
    const row rows[] = {
        {"", {}},
        {"^[^[\\SEXIT^M", {0x001B, 0x001B, 0x0020, 'E', 'X', 'I', 'T', 0x000D}},
        {"\\(59)", {0x3B00}},
        {"\\(59", {0x3B00}},
        {"\\(59x", {0x3B00, 'x'}},
        {"\\()", {0x0000}},
        {"\\(", {0x0000}},
        {"\\(315)", {0x3B00}},       // 315 mod 256 = 59
        {"\\(65595)", {0x3B00}},     // accumulated in 16 bits: 65595 wraps to 59
        {"A^@B", {'A', 0x0300, 'B'}},
        {"^`^ ", {0x0300, 0x0300}},
        {"\\Q", {'q'}},
        {"\\s\\S", {0x0020, 0x0020}},
        {"\\\\\\^", {'\\', '^'}},
        {"ab\\", {'a', 'b'}},
        {"ab^", {'a', 'b'}},
        {"Ab", {'A', 'b'}},
        {"\x81\xFF", {0xFF81, 0xFFFF}},
        {"\\\x81", {0x0081}},
        {"line\n", {'l', 'i', 'n', 'e', 0x000A}},
    };
    for (const row& r : rows) EXPECT_EQ(keys_of(r.text), r.keys) << "text \"" << r.text << "\"";
}

TEST(macro_notation, eighty_keys_fit_and_eighty_one_are_refused) {
    EXPECT_EQ(keys_of(std::string(80, 'x')).size(), 80u);
    EXPECT_EQ(keys_of(std::string(81, 'x')), std::vector<uint16_t>{0xDEAD});
    // The count is of keys, not characters: 120 characters, 80 keys.
    std::string forty;
    for (int i = 0; i < 40; ++i) forty += "^Mx";
    EXPECT_EQ(keys_of(forty).size(), 80u);
    EXPECT_EQ(keys_of(forty + "\\"), keys_of(forty));  // a trailing backslash adds nothing
    EXPECT_EQ(keys_of(forty + "^"), keys_of(forty));
    EXPECT_EQ(keys_of(forty + "\\(59)"), std::vector<uint16_t>{0xDEAD});
}

}  // namespace
