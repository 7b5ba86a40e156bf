#pragma once
// Line noise: a deterministic share of bytes with one bit flipped.
#include <cstdint>

namespace pc::sim {

class line_noise {
public:
    explicit line_noise(uint64_t seed) : state_(seed) {}
    void set_percent(int p) { percent_ = p < 0 ? 0 : p > 100 ? 100 : p; }
    int percent() const { return percent_; }
    uint8_t pass(uint8_t byte) {
        if (!percent_) return byte;
        uint64_t r = next();
        if (int(r % 100) >= percent_) return byte;
        return uint8_t(byte ^ (1u << ((r >> 8) % 8)));
    }

private:
    uint64_t next() {
        // splitmix64: the same noise on every run.
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint64_t state_;
    int percent_ = 0;
};

}  // namespace pc::sim
