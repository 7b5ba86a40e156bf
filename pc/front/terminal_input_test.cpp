// The terminal's bytes as key words and mouse reports.
#include "pc/front/terminal_input.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace pc {
namespace {

using event = key_decoder::event;

std::vector<uint16_t> keys_of(const std::vector<event>& events) {
    std::vector<uint16_t> keys;
    for (const event& e : events)
        if (!e.is_mouse) keys.push_back(e.key_word);
    return keys;
}

// Feeds the bytes at once and one at a time; both must give the same events.
std::vector<event> decode(const std::string& bytes, bool byte_by_byte) {
    key_decoder d;
    std::vector<event> out;
    auto data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (byte_by_byte)
        for (size_t i = 0; i < bytes.size(); ++i) d.feed(data + i, 1, out);
    else
        d.feed(data, bytes.size(), out);
    d.flush(out);
    return out;
}

TEST(key_decoder, bytes_become_key_words) {
    struct row {
        const char* bytes;
        std::vector<uint16_t> keys;
    };
    const row rows[] = {
        {"a", {0x1E61}},
        {"A", {0x1E41}},
        {" ", {0x3920}},
        {"1", {0x0231}},
        {"!", {0x0221}},
        {"~", {0x297E}},
        {"/", {0x352F}},
        {"\r", {0x1C0D}},
        {"\t", {0x0F09}},
        {"\x7f", {0x0E08}},
        {"\x08", {0x0E08}},
        {"\x1b", {0x011B}},
        {"\x01", {0x1E01}},
        {"\x03", {0x2E03}},
        {"\x1a", {0x2C1A}},
        {"\x1b[A", {0x4800}},
        {"\x1b[B", {0x5000}},
        {"\x1b[D", {0x4B00}},
        {"\x1b[C", {0x4D00}},
        {"\x1bOA", {0x4800}},
        {"\x1b[H", {0x4700}},
        {"\x1b[F", {0x4F00}},
        {"\x1b[1~", {0x4700}},
        {"\x1b[4~", {0x4F00}},
        {"\x1bOH", {0x4700}},
        {"\x1bOF", {0x4F00}},
        {"\x1b[2~", {0x5200}},
        {"\x1b[3~", {0x5300}},
        {"\x1b[5~", {0x4900}},
        {"\x1b[6~", {0x5100}},
        {"\x1b[5;5~", {0x8400}},
        {"\x1b[6;5~", {0x7600}},
        {"\x1b[1;5A", {0x8D00}},
        {"\x1bOP", {0x3B00}},
        {"\x1bOS", {0x3E00}},
        {"\x1b[11~", {0x3B00}},
        {"\x1b[14~", {0x3E00}},
        {"\x1b[15~", {0x3F00}},
        {"\x1b[17~", {0x4000}},
        {"\x1b[21~", {0x4400}},
        {"\x1b[23~", {0x8500}},
        {"\x1b[24~", {0x8600}},
        {"\x1b[1;2P", {0x5400}},
        {"\x1b[Z", {0x0F00}},
        // Alt: ESC and the key; octal \033 so the escape does not swallow a hex digit.
        {"\033a", {0x1E00}},
        {"\x1bq", {0x1000}},
        {"\x1bQ", {0x1000}},
        {"\0331", {0x7800}},
        {"\0339", {0x8000}},
        {"\0330", {0x8100}},
        {"\xc3\xa9", {0x0082}},
        {"\xc2\xb0", {0x00F8}},
        {"\xe2\x95\x94", {0x00C9}},
        // Several keys in one read.
        {"\x1b\x1b[A", {0x011B, 0x4800}},
        {"ab\x1b[5~\r", {0x1E61, 0x3062, 0x4900, 0x1C0D}},
        // Sequences and characters the PC has no key for vanish whole.
        {"\x1b[99~x", {0x2D78}},
        {"\x1b[200~x", {0x2D78}},
        {"\x1b[?1;2cx", {0x2D78}},
        {"\x1b[Ix", {0x2D78}},
        {"\xe2\x82\xacx", {0x2D78}},
        {"\x80x", {0x2D78}},
        {"\x1b[1;5", {}},
        {"\xe2\x95", {}},
    };
    for (const row& r : rows) {
        for (bool split : {false, true}) {
            EXPECT_EQ(keys_of(decode(r.bytes, split)), r.keys)
                << ::testing::PrintToString(r.bytes) << " split " << split;
        }
    }
}

TEST(key_decoder, lone_esc_waits_for_flush) {
    key_decoder d;
    std::vector<event> out;
    const uint8_t esc = 0x1B, bracket = '[', up = 'A';
    d.feed(&esc, 1, out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(d.pending());
    d.feed(&bracket, 1, out);
    d.feed(&up, 1, out);
    EXPECT_EQ(keys_of(out), std::vector<uint16_t>{0x4800});
    EXPECT_FALSE(d.pending());
    d.feed(&esc, 1, out);
    d.flush(out);
    EXPECT_EQ(keys_of(out), (std::vector<uint16_t>{0x4800, 0x011B}));
    EXPECT_FALSE(d.pending());
}

TEST(key_decoder, mouse_reports_give_cell_centres_and_held_buttons) {
    struct row {
        std::string bytes;
        std::vector<std::array<int, 3>> events;  // x, y, buttons
    };
    auto x10 = [](int code, int col, int row) {
        return std::string("\x1b[M") + char(32 + code) + char(32 + col) + char(32 + row);
    };
    const std::vector<row> rows = {
        {"\x1b[<0;1;1M", {{4, 7, 1}}},        // left down
        {"\x1b[<32;11;3M", {{84, 35, 1}}},    // dragged
        {"\x1b[<0;11;3m", {{84, 35, 0}}},     // released
        {"\x1b[<2;80;25M", {{636, 343, 2}}},  // right
        {"\x1b[<1;80;25M", {{636, 343, 6}}},  // and middle
        {"\x1b[<1;80;25m\x1b[<2;80;25m", {{636, 343, 2}, {636, 343, 0}}},
        {"\x1b[<64;5;5M", {}},                                            // wheel
        {"\x1b[<2;9;9M\x1b[<35;200;60M", {{68, 119, 2}, {636, 343, 0}}},  // off the screen, nothing held
        {x10(0, 3, 2), {{20, 21, 1}}},
        {x10(32, 4, 2), {{28, 21, 1}}},
        {x10(3, 4, 2), {{28, 21, 0}}},
    };
    for (bool split : {false, true}) {
        key_decoder d;
        for (const row& r : rows) {
            std::vector<event> out;
            auto data = reinterpret_cast<const uint8_t*>(r.bytes.data());
            if (split) {
                d.feed(data, 4, out);
                d.feed(data + 4, r.bytes.size() - 4, out);
            } else {
                d.feed(data, r.bytes.size(), out);
            }
            std::vector<std::array<int, 3>> got;
            for (const event& e : out) {
                EXPECT_TRUE(e.is_mouse);
                got.push_back({e.x, e.y, e.buttons});
            }
            EXPECT_EQ(got, r.events) << ::testing::PrintToString(r.bytes) << " split " << split;
        }
    }
}

}  // namespace
}  // namespace pc
