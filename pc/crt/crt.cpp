/*
 * Turns a DOS program's library calls into work for the emulated PC. DOS and keyboard services
 * load registers and go through int86, while ports, vectors and far memory go straight to the
 * machine. bind has to run before the rest, because machine() and kernel() dereference the shared
 * pointers unchecked. What belongs to a program, such as its code area and static data, is found
 * through the kernel's running program.
 */
#include "pc/crt/crt.h"

#include "pc/dos/dos.h"
#include "pc/machine/machine.h"

namespace crt {

namespace bound {
pc::machine* the_machine = nullptr;
pc::dos::kernel* the_kernel = nullptr;
pc::memory* the_memory = nullptr;
}  // namespace bound

void bind(pc::machine* m, pc::dos::kernel* k) {
    bound::the_machine = m;
    bound::the_kernel = k;
    // chain_intr reads memory through this pointer without going by way of the machine, so it has
    // to change together with the_machine.
    bound::the_memory = m ? &m->mem : nullptr;
}

int int86(int vec, regs* in, regs* out) {
    // Working on a copy lets `in` and `out` be the same object. If the interrupt leaves by an
    // exception, `*out` keeps its old values.
    regs r = *in;
    machine().interrupt(uint8_t(vec), r);
    *out = r;
    return r.ax;
}

void disable() { machine().disable(); }
void enable() { machine().enable(); }
void relax() { machine().relax(); }
void cpu_delay(uint32_t iterations) { machine().cpu_delay(iterations); }
uint16_t load_flags(uint16_t value) { return machine().load_flags(value); }
uint16_t read_flags() { return machine().read_flags(); }

uint8_t inportb(uint16_t port) { return machine().in(port); }
void outportb(uint16_t port, uint8_t value) { machine().out(port, value); }

pc::code_registry& handlers() { return machine().code; }

pc::code_area& running_code_area() {
    pc::dos::run* r = kernel().running();
    if (!r) machine().stop(97, "an interrupt handler was registered outside any program");
    return r->code;
}

far_ptr getvect(int vec) { return machine().get_vector(uint8_t(vec)); }
void setvect(int vec, far_ptr handler) { machine().set_vector(uint8_t(vec), handler); }
void chain_to_code(far_ptr previous, regs& r) { machine().call_far(previous, r); }

uint8_t peekb(uint16_t seg, uint16_t off) { return machine().mem.read8(far_ptr{seg, off}); }
void pokeb(uint16_t seg, uint16_t off, uint8_t v) { machine().mem.write8(far_ptr{seg, off}, v); }
uint16_t peek(uint16_t seg, uint16_t off) { return machine().mem.read16(far_ptr{seg, off}); }
void poke(uint16_t seg, uint16_t off, uint16_t v) { machine().mem.write16(far_ptr{seg, off}, v); }
void movedata_to(far_ptr dst, const void* src, uint16_t n) { machine().mem.write_block(dst.linear(), src, n); }
void movedata_from(void* dst, far_ptr src, uint16_t n) { machine().mem.read_block(src.linear(), dst, n); }

// Returns -1 on success, with the segment stored. Any other value is a failure and gives the
// largest free block in paragraphs, 0 included; `*segment` is then untouched.
int allocmem(uint16_t paragraphs, uint16_t* segment) {
    regs r;
    r.ah = 0x48;
    r.bx = paragraphs;
    intdos(&r, &r);
    if (r.carry()) return r.bx;
    *segment = r.ax;
    return -1;
}

int freemem(uint16_t segment) {
    regs r;
    r.ah = 0x49;
    r.es = segment;
    intdos(&r, &r);
    return r.carry() ? -1 : 0;
}

int setblock(uint16_t segment, uint16_t paragraphs) {
    regs r;
    r.ah = 0x4A;
    r.es = segment;
    r.bx = paragraphs;
    intdos(&r, &r);
    return r.carry() ? r.bx : -1;
}

uint16_t psp() {
    pc::dos::run* r = kernel().running();
    return r ? r->psp : kernel().current_psp();
}

far_ptr static_data(uint16_t bytes) {
    pc::dos::run* r = kernel().running();
    if (!r) machine().stop(97, "static data was asked for outside any program");
    // Blocks are handed out one after another and not given back singly. The sum is 32-bit so that
    // it cannot wrap before the check. An image of 256 paragraphs ends at 4096, and the data must
    // end stack_size bytes below that.
    uint32_t start = uint32_t(pc::dos::static_data_offset) + r->static_data_used;
    uint32_t limit = uint32_t(r->image_paragraphs) * 16 - pc::dos::stack_size;
    if (start + bytes > limit) machine().stop(97, "a program's static data does not fit its image");
    r->static_data_used = uint16_t(r->static_data_used + bytes);
    far_ptr p{r->psp, uint16_t(start)};
    machine().mem.fill(p.linear(), 0, bytes);
    return p;
}

uint16_t stack_segment() { return psp(); }

uint16_t stack_pointer() {
    pc::dos::run* r = kernel().running();
    if (!r) return 0;
    // Follows static_data_used, so each static_data call moves the reported top up by the bytes it
    // took.
    return uint16_t(pc::dos::static_data_offset + r->static_data_used + pc::dos::stack_size);
}

void exit(int status) {
    regs r;
    r.ah = 0x4C;
    r.al = uint8_t(status);
    // This call must not return: running on past it would be undefined behaviour.
    intdos(&r, &r);
    __builtin_unreachable();
}

void keep(uint8_t status, uint16_t paragraphs) {
    regs r;
    r.ah = 0x31;
    r.al = status;
    r.dx = paragraphs;
    intdos(&r, &r);
    __builtin_unreachable();
}

int bioskey(int cmd) {
    regs r;
    r.ah = uint8_t(cmd);
    int86(0x16, &r, &r);
    // For a test the zero flag means no key is waiting, and AX is then not to be used.
    if (cmd == 1) return r.zero() ? 0 : r.ax;
    if (cmd == 2) return r.al;
    return r.ax;
}

long clock() {
    // Ticks from the BIOS count, as a DOS compiler's library reads them.
    return long(machine().mem.read32(0x46C));
}

void delay(unsigned milliseconds) { machine().consume(pc::nanoseconds(milliseconds) * pc::ns_per_ms); }

}  // namespace crt
