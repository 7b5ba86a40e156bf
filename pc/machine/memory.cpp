#include "pc/machine/memory.h"

#include <cstring>

namespace pc {

void memory::read_block(uint32_t a, void* dst, size_t n) const {
    auto* out = static_cast<uint8_t*>(dst);
    if (a + n <= memory_size) {
        std::memcpy(out, bytes_.data() + a, n);
        return;
    }
    for (size_t i = 0; i < n; ++i) out[i] = read8(uint32_t(a + i));
}

void memory::write_block(uint32_t a, const void* src, size_t n) {
    auto* in = static_cast<const uint8_t*>(src);
    if (a + n <= memory_size) {
        std::memcpy(bytes_.data() + a, in, n);
        return;
    }
    for (size_t i = 0; i < n; ++i) write8(uint32_t(a + i), in[i]);
}

void memory::fill(uint32_t a, uint8_t v, size_t n) {
    for (size_t i = 0; i < n; ++i) write8(uint32_t(a + i), v);
}

std::string memory::read_string(uint32_t a, size_t max) const {
    std::string s;
    for (size_t i = 0; i < max; ++i) {
        char c = char(read8(uint32_t(a + i)));
        if (c == 0) break;
        s += c;
    }
    return s;
}

void memory::write_string(uint32_t a, const std::string& s) {
    write_block(a, s.data(), s.size());
    write8(uint32_t(a + s.size()), 0);
}

}  // namespace pc
