#pragma once
// The register set a software interrupt carries in and out, as DOS compilers'
// union REGS and struct SREGS have it together.
#include <cstdint>

namespace pc {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "byte halves assume a little-endian host");

#define PC_WORD_REG(x, l, h) \
    union {                  \
        uint16_t x;          \
        struct {             \
            uint8_t l, h;    \
        };                   \
    }

struct regs {
    PC_WORD_REG(ax, al, ah);
    PC_WORD_REG(bx, bl, bh);
    PC_WORD_REG(cx, cl, ch);
    PC_WORD_REG(dx, dl, dh);
    uint16_t si = 0, di = 0, bp = 0, ds = 0, es = 0;
    uint16_t flags = 0;

    regs() : ax(0), bx(0), cx(0), dx(0) {}

    static constexpr uint16_t carry_flag = 0x0001;
    static constexpr uint16_t zero_flag = 0x0040;

    bool carry() const { return flags & carry_flag; }
    bool zero() const { return flags & zero_flag; }
    void set_carry(bool on) { flags = on ? (flags | carry_flag) : (flags & ~carry_flag); }
    void set_zero(bool on) { flags = on ? (flags | zero_flag) : (flags & ~zero_flag); }
};

#undef PC_WORD_REG

}  // namespace pc
