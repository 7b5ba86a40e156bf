// The shutdown: the alarm, the OFF command, the macro typed into the keyboard
// buffer in batches, the final warning.
#include <cstdio>

#include "common/ups_send.h"
#include "pc/bios/bda.h"
#include "pc/crt/stdio.h"
#include "resident/resident.h"

namespace gwlog {

namespace {
constexpr int keys_per_batch = 12;
}  // namespace

void resident::alarm_sweep() {
    auto divisor = [](int hz) { return uint16_t(1193180L / hz); };
    crt::outportb(0x43, 0xB6);
    uint16_t d = divisor(350);
    crt::outportb(0x42, uint8_t(d));
    crt::outportb(0x42, uint8_t(d >> 8));
    uint8_t speaker = crt::inportb(0x61);
    crt::outportb(0x61, uint8_t(speaker | 3));
    for (int i = 0, hz = 350; i < 40; ++i, hz += 10) {
        d = divisor(hz);
        crt::outportb(0x42, uint8_t(d));
        crt::outportb(0x42, uint8_t(d >> 8));
        crt::cpu_delay(12000);
    }
    crt::outportb(0x61, speaker);
}

void resident::stuff_keys(const uint16_t* keys, int n) {
    crt::disable();
    crt::poke(pc::bda::segment, pc::bda::kbd_head, pc::bda::kbd_buffer);
    crt::poke(pc::bda::segment, pc::bda::kbd_tail, uint16_t(pc::bda::kbd_buffer + 2 * n));
    for (int i = 0; i < n; ++i) crt::poke(pc::bda::segment, uint16_t(pc::bda::kbd_buffer + 2 * i), keys[i]);
    crt::enable();
}

void resident::shutdown_job() {
    auto key_at = [this](int i) { return crt::peek(macro_area_.seg, uint16_t(macro_area_.off + 2 + 2 * i)); };
    auto key_count = [this] { return crt::peek(macro_area_.seg, macro_area_.off); };
    auto set_key_count = [this](uint16_t n) { crt::poke(macro_area_.seg, macro_area_.off, n); };

    if (!shutdown_started_) {
        for (int i = 0; i < 10; ++i) {
            alarm_sweep();
            link_.wait_seconds(0.3);
        }
        macro_position_ = 0;
        job_countdown_ = 0;
        period_countdown_ = 0;
        shutdown_started_ = 1;
        busy_ = 1;
        link_.serial_flush();
        char off[48];
        ups_off_text(codes_, cnf_.off_delay * 60, cnf_.off_option_a, off, sizeof off);
        send_unpaced(link_, off);
        log_event(event_shutdown);
    }
    // A key word of 0 cannot be typed: it is stepped over.
    while (key_count() && macro_position_ < macro_max_keys && key_at(macro_position_) == 0) {
        ++macro_position_;
        set_key_count(uint16_t(key_count() - 1));
    }
    if (key_count()) {
        uint16_t batch[keys_per_batch];
        int n = 0;
        while (n < keys_per_batch && n < key_count() && macro_position_ + n < macro_max_keys) {
            uint16_t k = key_at(macro_position_ + n);
            if (k == 0 || k == macro_pause_key) break;
            batch[n++] = k;
        }
        if (n) {
            stuff_keys(batch, n);
            set_key_count(uint16_t(key_count() - n));
            macro_position_ += n;
        }
        if (key_count() && macro_position_ < macro_max_keys && key_at(macro_position_) == macro_pause_key) {
            ++macro_position_;
            set_key_count(uint16_t(key_count() - 1));
            job_countdown_ = 36;
        } else {
            job_countdown_ = 10;
        }
        return;
    }
    busy_ = 0;
    uint8_t mode = crt::peekb(pc::bda::segment, pc::bda::video_mode);
    if (mode == 7 || mode < 4) {
        char stamp[24];
        time_stamp(stamp);
        int minutes = cnf_.off_delay;
        char plural = minutes > 1 ? 's' : '.', end = minutes > 1 ? '.' : '\0';
        // With one minute the word ends in a full stop and a NUL character.
        char text[96];
        int len = std::snprintf(text, sizeof text, "\n%sUPS will shutdown in less than %d minute%c", stamp, minutes,
                                plural);
        text[len++] = end;
        text[len++] = '\n';
        text[len++] = '\a';
        crt::fwrite(text, 1, size_t(len), crt_stdout);
        uint16_t enter = 0x000D;
        stuff_keys(&enter, 1);
    }
}

}  // namespace gwlog
