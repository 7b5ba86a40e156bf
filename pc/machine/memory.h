#pragma once
// The PC's 1 MiB of memory, plus the 64 KiB that a segment near FFFFh reaches
// with the A20 line on. Everything programs address by segment:offset lives here.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pc {

struct far_ptr {
    uint16_t seg = 0;
    uint16_t off = 0;

    constexpr uint32_t linear() const { return (uint32_t(seg) << 4) + off; }
    constexpr bool null() const { return seg == 0 && off == 0; }
    constexpr far_ptr operator+(uint16_t n) const { return {seg, uint16_t(off + n)}; }
    friend constexpr bool operator==(far_ptr, far_ptr) = default;
};

// FFFF:FFFF is the highest address a far pointer can form.
constexpr uint32_t memory_size = 0xFFFF0 + 0x10000;

static_assert(std::endian::native == std::endian::little, "memory's loads are little-endian");

class memory {
public:
    memory() : bytes_(memory_size, 0) {}

    uint8_t read8(uint32_t a) const { return bytes_[wrap(a)]; }
    void write8(uint32_t a, uint8_t v) { bytes_[wrap(a)] = v; }
    uint16_t read16(uint32_t a) const {
        if (a < memory_size - 1) return uint16_t(bytes_[a] | (bytes_[a + 1] << 8));  // no wrap inside
        return uint16_t(read8(a) | (read8(a + 1) << 8));
    }
    void write16(uint32_t a, uint16_t v) {
        if (a < memory_size - 1) {
            std::memcpy(bytes_.data() + a, &v, sizeof v);
            return;
        }
        write8(a, uint8_t(v));
        write8(a + 1, uint8_t(v >> 8));
    }
    uint32_t read32(uint32_t a) const {
        if (a <= memory_size - 4) {  // no wrap inside: one load (the PC is little-endian, as the host)
            uint32_t v;
            std::memcpy(&v, bytes_.data() + a, sizeof v);
            return v;
        }
        return read16(a) | (uint32_t(read16(a + 2)) << 16);
    }
    void write32(uint32_t a, uint32_t v) {
        if (a <= memory_size - 4) {
            std::memcpy(bytes_.data() + a, &v, sizeof v);
            return;
        }
        write16(a, uint16_t(v));
        write16(a + 2, uint16_t(v >> 16));
    }

    uint8_t read8(far_ptr p) const { return read8(p.linear()); }
    void write8(far_ptr p, uint8_t v) { write8(p.linear(), v); }
    uint16_t read16(far_ptr p) const { return read16(p.linear()); }
    void write16(far_ptr p, uint16_t v) { write16(p.linear(), v); }
    far_ptr read_far(uint32_t a) const {
        uint32_t v = read32(a);
        return {uint16_t(v >> 16), uint16_t(v)};
    }
    void write_far(uint32_t a, far_ptr p) { write16(a, p.off); write16(a + 2, p.seg); }

    void read_block(uint32_t a, void* dst, size_t n) const;
    void write_block(uint32_t a, const void* src, size_t n);
    void fill(uint32_t a, uint8_t v, size_t n);
    // Reads a NUL-terminated string of at most max bytes.
    std::string read_string(uint32_t a, size_t max = 256) const;
    // Writes s and a terminating NUL.
    void write_string(uint32_t a, const std::string& s);

private:
    static uint32_t wrap(uint32_t a) { return a < memory_size ? a : a % memory_size; }
    std::vector<uint8_t> bytes_;
};

}  // namespace pc
