#pragma once
// The program segment prefix: the 256 bytes DOS puts in front of every program it
// starts, where the program (and its runtime) finds its environment, its command
// tail and its handles, and DOS finds what to put back when it ends.
#include <cstdint>

namespace pc::dos::psp {

constexpr uint16_t int20 = 0x00;             // INT 20h: a program that returns to offset 0 ends
constexpr uint16_t memory_top = 0x02;        // the paragraph past the program's block
constexpr uint16_t terminate_vector = 0x0A;  // INT 22h, 23h and 24h as they were at the start,
constexpr uint16_t break_vector = 0x0E;      // put back when the program ends
constexpr uint16_t critical_vector = 0x12;
constexpr uint16_t parent = 0x16;            // the parent's PSP; a shell is its own parent
constexpr uint16_t handles = 0x18;           // the handle table: 20 bytes, FFh unused
constexpr uint16_t environment = 0x2C;       // the segment of the environment block
constexpr uint16_t handle_count = 0x32;      // how many handles, and where their table is
constexpr uint16_t handle_table = 0x34;
constexpr uint16_t dos_call = 0x50;          // INT 21h and RETF: DOS by a far call
constexpr uint16_t tail = 0x80;              // the command tail: its length, the text, CR
constexpr uint16_t default_dta = 0x80;       // the disk transfer area a program starts with
constexpr uint16_t size = 0x100;

constexpr int handle_slots = 20;
constexpr int tail_max = 126;  // the length byte and the CR take the rest of 128

}  // namespace pc::dos::psp
