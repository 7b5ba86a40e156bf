#pragma once
// The 8253/8254 timer. Channel 0 drives IRQ0 (18.2 Hz with the BIOS's count of
// 65536); channel 2, gated by port 61h, drives the speaker. Tick times are computed
// from the tick number, so a day of ticks does not drift.
#include <cstdint>
#include <functional>

#include "pc/machine/event_queue.h"
#include "pc/machine/port_bus.h"

namespace pc {

constexpr uint64_t pit_hz = 1193182;

// Machine time of n periods of `count` input clocks.
// Exact (the product would overflow 64 bits after a few hours), and without a
// 128-bit division: whole seconds of clocks first, then the rest, which fits.
constexpr nanoseconds pit_clocks_to_ns(uint64_t clocks) {
    return clocks / pit_hz * ns_per_s + clocks % pit_hz * ns_per_s / pit_hz;
}

// The input clocks that have passed in `ns`, rounded down; the same split.
constexpr uint64_t pit_ns_to_clocks(nanoseconds ns) {
    return ns / ns_per_s * pit_hz + ns % ns_per_s * pit_hz / ns_per_s;
}

class machine;

class pit8253 : public port_device {
public:
    // Called when the speaker starts (frequency in Hz) or stops (0).
    std::function<void(uint32_t hz)> on_speaker;

    explicit pit8253(machine& m) : m_(m) {}
    void start();  // boot: channel 0 at count 65536, mode 3
    // Channel 0 stops until it is loaded again: a machine with nothing on IRQ 0 (a
    // bare far end on the host) then has no tick to wake for.
    void halt();

    uint8_t port_in(uint16_t port) override;
    void port_out(uint16_t port, uint8_t value) override;

    uint32_t channel0_divisor() const { return ch_[0].count ? ch_[0].count : 65536; }
    uint32_t speaker_hz() const { return speaker_hz_; }
    uint64_t ticks() const { return ticks_; }

private:
    struct channel {
        uint16_t count = 0;     // reload value, 0 means 65536
        uint8_t access = 3;     // 1 low byte, 2 high byte, 3 low then high
        uint8_t mode = 3;
        bool write_high = false;
        bool read_high = false;
        bool latched = false;
        uint16_t latch = 0;
        nanoseconds loaded_at = 0;
    };
    void reload(int ch);
    void schedule_tick();
    uint16_t current_count(int ch) const;
    void update_speaker();

    machine& m_;
    channel ch_[3];
    uint64_t ticks_ = 0;       // IRQ0 periods since channel 0 was loaded
    uint64_t ticks_base_ = 0;
    nanoseconds base_time_ = 0;
    // The next tick's time after base_time_, pit_clocks_to_ns((ticks_base_ + 1) *
    // divisor), kept as its quotient and remainder so that each tick adds a period
    // instead of dividing: the same nanoseconds, 18.2 times a second.
    nanoseconds next_offset_ = 0;
    uint64_t next_remainder_ = 0;  // of (ticks_base_ + 1) * divisor * 10^9 by pit_hz
    nanoseconds period_ = 0;       // a period's quotient and remainder
    uint64_t period_remainder_ = 0;
    uint8_t port61_ = 0;
    uint32_t speaker_hz_ = 0;
};

}  // namespace pc
