#include "pc/front/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace pc {
namespace {

TEST(cp437, glyphs_map_both_ways) {
    struct row {
        uint8_t c;
        char32_t u;
    };
    for (row r : {row{0x01, U'☺'}, row{0x0F, U'☼'}, row{0x1F, U'▼'}, row{0x7F, U'⌂'}, row{0x80, U'Ç'},
                  row{0x9E, U'₧'}, row{0xB0, U'░'}, row{0xB2, U'▓'}, row{0xC9, U'╔'}, row{0xCD, U'═'},
                  row{0xD8, U'╪'}, row{0xDB, U'█'}, row{0xE1, U'ß'}, row{0xF8, U'°'}, row{0xFE, U'■'}}) {
        EXPECT_EQ(cp437_to_unicode(r.c), r.u) << std::hex << int(r.c);
        EXPECT_EQ(unicode_to_cp437(r.u), r.c) << std::hex << int(r.c);
    }
}

TEST(cp437, every_character_but_the_spaces_is_distinct_and_round_trips) {
    EXPECT_EQ(cp437_to_unicode(0x00), U' ');
    EXPECT_EQ(cp437_to_unicode(0x20), U' ');
    std::set<char32_t> seen;
    for (int c = 1; c < 256; ++c) {
        char32_t u = cp437_to_unicode(uint8_t(c));
        EXPECT_TRUE(seen.insert(u).second) << "duplicate at " << std::hex << c;
        EXPECT_EQ(unicode_to_cp437(u), c) << std::hex << c;
    }
}

TEST(cp437, ascii_is_identity_and_missing_characters_are_zero) {
    for (char32_t u = 0x20; u < 0x7F; ++u) EXPECT_EQ(unicode_to_cp437(u), u);
    for (char32_t u : {U'\0', U'\x01', U'\n', U'\x7F', U'€', U'中', U'\U0001F600'})
        EXPECT_EQ(unicode_to_cp437(u), 0);
}

TEST(cp437, utf8_encoding) {
    struct row {
        char32_t u;
        const char* bytes;
    };
    for (row r : {row{U'A', "A"}, row{U'°', "\xC2\xB0"}, row{U'╔', "\xE2\x95\x94"},
                  row{U'\U0001F600', "\xF0\x9F\x98\x80"}, row{char32_t(0xD800), "\xEF\xBF\xBD"},
                  row{char32_t(0x110000), "\xEF\xBF\xBD"}}) {
        std::string out = "x";
        append_utf8(out, r.u);
        EXPECT_EQ(out, std::string("x") + r.bytes) << std::hex << uint32_t(r.u);
    }
}

}  // namespace
}  // namespace pc
