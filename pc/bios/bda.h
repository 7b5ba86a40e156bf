#pragma once
// Offsets in the BIOS data area at 0040:0000.
#include <cstdint>

namespace pc::bda {

constexpr uint16_t segment = 0x0040;
constexpr uint32_t base = 0x400;

constexpr uint16_t com_ports = 0x00;        // 4 words
constexpr uint16_t lpt_ports = 0x08;        // 3 words
constexpr uint16_t equipment = 0x10;        // word
constexpr uint16_t memory_kb = 0x13;        // word
constexpr uint16_t shift_flags = 0x17;      // byte
constexpr uint16_t kbd_head = 0x1A;         // word: offset into segment 40h
constexpr uint16_t kbd_tail = 0x1C;         // word
constexpr uint16_t kbd_buffer = 0x1E;       // 16 words, 001E..003D
constexpr uint16_t kbd_buffer_end = 0x3E;
constexpr uint16_t video_mode = 0x49;       // byte
constexpr uint16_t video_columns = 0x4A;    // word
constexpr uint16_t video_page_size = 0x4C;  // word
constexpr uint16_t video_page_start = 0x4E; // word
constexpr uint16_t cursor_pos = 0x50;       // 8 words, low byte column, high byte row
constexpr uint16_t cursor_shape = 0x60;     // word
constexpr uint16_t active_page = 0x62;      // byte
constexpr uint16_t crtc_base = 0x63;        // word: 3D4h colour, 3B4h mono
constexpr uint16_t tick_count = 0x6C;       // dword
constexpr uint16_t midnight_flag = 0x70;    // byte
constexpr uint16_t break_flag = 0x71;       // byte, bit 7
constexpr uint16_t com_timeouts = 0x7C;     // 4 bytes: INT 14h's wait for each port, in seconds
constexpr uint16_t video_rows = 0x84;       // byte: rows - 1 (EGA)
constexpr uint16_t char_height = 0x85;      // word (EGA)
constexpr uint16_t kbd_buffer_start_ptr = 0x80;  // word
constexpr uint16_t kbd_buffer_end_ptr = 0x82;    // word

// Ticks in a day: the count wraps to 0 and sets the midnight flag at this value.
constexpr uint32_t ticks_per_day = 0x1800B0;

}  // namespace pc::bda
