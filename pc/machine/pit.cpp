#include "pc/machine/pit.h"

#include "pc/machine/machine.h"

namespace pc {

void pit8253::start() {
    // Each tick counts, asks for IRQ0 and arms the next. The tick is idle: a CPU
    // waiting with interrupts off is not woken by it.
    m_.events.set_ticker([this] {
        ++ticks_;
        ++ticks_base_;
        next_offset_ += period_;
        next_remainder_ += period_remainder_;
        if (next_remainder_ >= pit_hz) {
            next_remainder_ -= pit_hz;
            ++next_offset_;
        }
        m_.pic.raise(0);
        schedule_tick();
    });
    ch_[0] = channel{};
    reload(0);
}

void pit8253::halt() { m_.events.disarm_ticker(); }

void pit8253::reload(int ch) {
    ch_[ch].loaded_at = m_.now();
    if (ch == 0) {
        base_time_ = m_.now();
        ticks_base_ = 0;
        // A period is at most 65536 clocks: its nanoseconds times pit_hz fit.
        uint64_t scaled = uint64_t(channel0_divisor()) * ns_per_s;
        period_ = scaled / pit_hz;
        period_remainder_ = scaled % pit_hz;
        next_offset_ = period_;
        next_remainder_ = period_remainder_;
        schedule_tick();
    } else if (ch == 2) {
        update_speaker();
    }
}

// Replaces the tick that was armed, if any (a new count reloads channel 0).
void pit8253::schedule_tick() { m_.events.arm_ticker(base_time_ + next_offset_); }

uint16_t pit8253::current_count(int ch) const {
    uint64_t period = ch_[ch].count ? ch_[ch].count : 65536;
    nanoseconds elapsed = m_.now() - ch_[ch].loaded_at;
    uint64_t clocks = pit_ns_to_clocks(elapsed);
    return uint16_t(period - clocks % period);
}

uint8_t pit8253::port_in(uint16_t port) {
    if (port == 0x61) return port61_;
    if (port > 0x42) return 0xFF;
    channel& c = ch_[port - 0x40];
    uint16_t v = c.latched ? c.latch : current_count(port - 0x40);
    uint8_t out;
    if (c.access == 1) out = uint8_t(v);
    else if (c.access == 2) out = uint8_t(v >> 8);
    else {
        out = c.read_high ? uint8_t(v >> 8) : uint8_t(v);
        c.read_high = !c.read_high;
        if (c.read_high) return out;
    }
    c.latched = false;
    return out;
}

void pit8253::port_out(uint16_t port, uint8_t value) {
    if (port == 0x61) {
        port61_ = value;
        update_speaker();
        return;
    }
    if (port == 0x43) {
        int ch = value >> 6;
        if (ch == 3) return;  // read-back is an 8254 extra nobody here uses
        uint8_t access = (value >> 4) & 3;
        if (access == 0) {
            ch_[ch].latch = current_count(ch);
            ch_[ch].latched = true;
            ch_[ch].read_high = false;
            return;
        }
        ch_[ch].access = access;
        ch_[ch].mode = (value >> 1) & 7;
        ch_[ch].write_high = false;
        ch_[ch].read_high = false;
        return;
    }
    if (port > 0x42) return;
    int ch = port - 0x40;
    channel& c = ch_[ch];
    if (c.access == 1) c.count = value;
    else if (c.access == 2) c.count = uint16_t(value << 8);
    else if (!c.write_high) {
        c.count = uint16_t((c.count & 0xFF00) | value);
        c.write_high = true;
        return;
    } else {
        c.count = uint16_t((c.count & 0x00FF) | (value << 8));
        c.write_high = false;
    }
    reload(ch);
}

void pit8253::update_speaker() {
    bool on = (port61_ & 3) == 3;
    uint32_t hz = on ? uint32_t(pit_hz / (ch_[2].count ? ch_[2].count : 65536)) : 0;
    if (hz == speaker_hz_) return;
    speaker_hz_ = hz;
    if (on_speaker) on_speaker(hz);
}

}  // namespace pc
