#pragma once
// The C runtime a DOS program of this PC links with: interrupts, ports, vectors,
// far memory, the keyboard, program exit and residency, time — the services a DOS
// compiler's library offers, on the PC's BIOS and DOS. Programs use these, never
// the host's files or terminal.
#include <cstdint>
#include <functional>

#include "pc/machine/code_registry.h"
#include "pc/machine/memory.h"
#include "pc/machine/regs.h"

namespace pc {
class machine;
namespace dos {
class kernel;
}
}  // namespace pc

namespace crt {

using pc::far_ptr;
using pc::regs;

// The PC the runtime talks to. Set once when the PC boots.
void bind(pc::machine* m, pc::dos::kernel* k);
namespace bound {
extern pc::machine* the_machine;
extern pc::dos::kernel* the_kernel;
extern pc::memory* the_memory;  // the machine's
}  // namespace bound
inline pc::machine& machine() { return *bound::the_machine; }
inline pc::dos::kernel& kernel() { return *bound::the_kernel; }

// ---- interrupts and the CPU ----
int int86(int vec, regs* in, regs* out);  // returns AX
inline int intdos(regs* in, regs* out) { return int86(0x21, in, out); }
void disable();
void enable();
// The CPU has nothing to do until an interrupt: every wait loop calls this.
void relax();
// A calibrated delay loop of `iterations` rounds.
void cpu_delay(uint32_t iterations);
// PUSHF/POPF: what the flags register reads after `value` was loaded, and what
// it holds now.
uint16_t load_flags(uint16_t value);
uint16_t read_flags();

uint8_t inportb(uint16_t port);
void outportb(uint16_t port, uint8_t value);

// ---- vectors and native interrupt handlers ----
using interrupt_fn = std::function<void(regs&)>;
// The machine's handlers, and the running program's memory for their stubs (the
// machine stops when no program runs).
pc::code_registry& handlers();
pc::code_area& running_code_area();
// Gives a handler of the running program a far address in the program's memory.
// The callable is kept as it is: an interrupt calls it without a std::function.
template <class F>
far_ptr interrupt_handler(F&& fn) {
    pc::code_area& area = running_code_area();
    return handlers().add(area, std::forward<F>(fn));
}
far_ptr getvect(int vec);
void setvect(int vec, far_ptr handler);
// Passes an interrupt on to the handler that was there before. Most hooks chain
// to an IRET (the BIOS's or DOS's "nothing here"): that is seen here, inline.
void chain_to_code(far_ptr previous, regs& r);
inline void chain_intr(far_ptr previous, regs& r) {
    if (bound::the_memory->read8(previous) != pc::iret_opcode) chain_to_code(previous, r);
}

// ---- far memory ----
uint8_t peekb(uint16_t seg, uint16_t off);
void pokeb(uint16_t seg, uint16_t off, uint8_t v);
uint16_t peek(uint16_t seg, uint16_t off);
void poke(uint16_t seg, uint16_t off, uint16_t v);
inline far_ptr MK_FP(uint16_t seg, uint16_t off) { return far_ptr{seg, off}; }
void movedata_to(far_ptr dst, const void* src, uint16_t n);
void movedata_from(void* dst, far_ptr src, uint16_t n);
// DOS memory blocks: 0 and the segment, or the largest size available.
int allocmem(uint16_t paragraphs, uint16_t* segment);
int freemem(uint16_t segment);
int setblock(uint16_t segment, uint16_t paragraphs);

// ---- the program ----
uint16_t psp();
// Static data of the program that other programs or handlers reach by far
// address: `bytes` zeroed bytes in the program's own memory, which a resident
// program keeps. The PC stops with a diagnostic when the image has no room.
far_ptr static_data(uint16_t bytes);
// The stack as the program's SS and SP show it: the stack lies right above the
// static data, SP at its top.
uint16_t stack_segment();
uint16_t stack_pointer();
[[noreturn]] void exit(int status);
// Terminate and stay resident with `paragraphs` of memory kept from the PSP.
[[noreturn]] void keep(uint8_t status, uint16_t paragraphs);

// ---- keyboard and time ----
int bioskey(int cmd);  // 0 read, 1 test (0 when none), 2 shift state
constexpr double CLK_TCK = 18.2;
long clock();          // timer ticks, from the BIOS count
void delay(unsigned milliseconds);

}  // namespace crt
