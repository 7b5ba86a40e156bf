// Polling the UPS, evaluating its answer, the event log and the message line.
#include <cstdio>
#include <cstring>

#include "common/bios_ticks.h"
#include "common/ups_send.h"
#include "common/whole_append.h"
#include "pc/crt/stdio.h"
#include "resident/resident.h"

namespace gwlog {

namespace {

const char* const event_texts[21] = {
    nullptr,
    "Miscellaneous Alarm (ASR2 = %02x)\r\n",
    nullptr, nullptr, nullptr, nullptr, nullptr,
    "Shutdown Activated.            \r\n",
    "Low Battery.                   \r\n",
    "Near Low Battery.              \r\n",
    "High Battery.                  \r\n",
    "Low Runtime Left.              \r\n",
    "Low AC Out.                    \r\n",
    "High AC Out.                   \r\n",
    "Output Overload.               \r\n",
    "High Ambient Temp.             \r\n",
    "Inverter Off.                  \r\n",
    "Inverter On.                   \r\n",
    "GridWard Started.              \r\n",
    "GridWard Terminated.           \r\n",
    "Communications Retry.          \r\n",
};

}  // namespace

void resident::bell() { crt::printf("\a"); }

void resident::time_stamp(char out[24]) {
    crt::regs date, time;
    date.ah = 0x2A;
    crt::intdos(&date, &date);
    time.ah = 0x2C;
    crt::intdos(&time, &time);
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%02u/%02u/%4u - %02u:%02u:%02u, ", unsigned(date.dh), unsigned(date.dl),
                  unsigned(date.cx), unsigned(time.ch), unsigned(time.cl), unsigned(time.dh));
    std::memcpy(out, stamp, 23);
    out[23] = 0;
}

int resident::log_event(int number) {
    char line[23 + 34];
    time_stamp(line);
    char text[40];
    if (number == event_misc_alarm) {
        char status[42];
        crt::movedata_from(status, status_record_, sizeof status);
        // The low byte as two digits whatever the frame carried there (a "-" has
        // a value of its own): the line stays 56 bytes.
        std::snprintf(text, sizeof text, event_texts[1], unsigned(frame_hex(status, 16, 2)) & 0xFFu);
    } else {
        std::strcpy(text, event_texts[number]);
    }
    std::memcpy(line + 23, text, 33);
    // Whole or not at all: a line that does not fit is lost, not torn.
    return append_whole(event_log_path_, line, event_line_length, true);
}

void resident::show_message_line(const char* text) {
    char line[82];
    std::snprintf(line, sizeof line, " %-79s", text);
    crt::regs r;
    r.ah = 0x0F;
    crt::int86(0x10, &r, &r);
    uint8_t mode = r.al;
    if (mode != 2 && mode != 3 && mode != 7) {
        bell();
        return;
    }
    uint16_t seg = mode == 7 ? 0xB000 : 0xB800;
    r.ax = 0x1130;
    r.bh = 0;
    r.dx = 0;
    crt::int86(0x10, &r, &r);
    int row = r.dl ? r.dl : 24;
    uint16_t at = uint16_t(row * 160);
    uint8_t saved[160];
    crt::movedata_from(saved, pc::far_ptr{seg, at}, sizeof saved);
    for (int i = 0; i < 80; ++i) {
        crt::pokeb(seg, uint16_t(at + 2 * i), uint8_t(line[i]));
        crt::pokeb(seg, uint16_t(at + 2 * i + 1), 0x70);
    }
    bell();
    // The BIOS count starts again at midnight: the wait counts across it.
    uint32_t start = bios_tick_count();
    while (double(ticks_between(start, bios_tick_count())) * 1000 < 3000 * crt::CLK_TCK) crt::relax();
    crt::movedata_to(pc::far_ptr{seg, at}, saved, sizeof saved);
}

void resident::poll_job() {
    if (poll_phase_ == 0) {
        busy_ = 1;
        crt::pokeb(status_record_.seg, status_record_.off, 0);
        while (link_.rx_count()) {
            link_.serial_flush();
            link_.wait_seconds(0.1);
        }
        send_unpaced(link_, status_command_);
        poll_phase_ = 1;
        job_countdown_ = 54;
        return;
    }
    crt::pokeb(status_record_.seg, status_record_.off, 0);
    int length = link_.rx_count();
    const char* answer = link_.serial_read(length);
    char record[status_record_length + 1] = {};
    resident_status_record(answer, length, record);
    if (std::strlen(record) == status_record_length) {
        crt::movedata_to(status_record_, record, sizeof record);
        current_job_ = &resident::alarm_job;
        retry_count_ = 0;
        error_shown_ = 0;
        no_status_ = 0;
    } else if (!error_shown_ && retry_count_ <= 0) {
        error_shown_ = 1;
        retry_count_ = 1;
        current_job_ = &resident::poll_job;
    } else if (retry_count_ == 3) {
        show_message_line("Zolvan GridWard: error communicating with TORVALE UPS!");
        error_shown_ = 0;
        current_job_ = &resident::record_job;
        needs_disk_ = 1;
    } else {
        ++retry_count_;
        current_job_ = &resident::poll_job;
    }
    poll_phase_ = 0;
    job_countdown_ = 10;
}

void resident::alarm_job() {
    char status[status_record_length + 1];
    crt::movedata_from(status, status_record_, sizeof status);
    if (status[11] == '0') {
        if (on_battery_) {
            log_event(event_inverter_off);
            on_battery_ = 0;
            bell();
        }
    } else {
        if (!on_battery_) {
            log_event(event_inverter_on);
            on_battery_ = 1;
            runtime_skip_ = 1;
            bell();
            link_.wait_seconds(0.5);
            bell();
            link_.wait_seconds(0.5);
            bell();
        }
        if (cnf_.shutdown_on_runtime) {
            int runtime = record_decimal(status + 30, 4);
            if (runtime <= cnf_.runtime_threshold && !runtime_skip_ && !shutdown_started_) {
                schedule(&resident::shutdown_job, 10);
                return;
            }
            runtime_skip_ = 0;
        }
    }
    int alarms = frame_hex(status, 14, 4);
    if (alarms & 0xFF) log_event(event_misc_alarm);
    for (int bit = 15; bit >= 8; --bit) {
        if (!(alarms & (1 << bit))) continue;
        bell();
        link_.wait_seconds(0.5);
        bell();
        log_event(bit);
        if (bit == 15 && cnf_.shutdown_on_temperature && !shutdown_started_) {
            schedule(&resident::shutdown_job, 10);
            return;
        }
    }
    if (period_flag_) {
        period_flag_ = 0;
        if (--record_divider_ == 0) {
            ++record_count_;
            record_divider_ = monitor_hours_;
            schedule(&resident::record_job, 10);
            return;
        }
        current_job_ = &resident::poll_job;
        busy_ = 0;
        return;
    }
    if (on_battery_) schedule(&resident::record_job, 10);
    // Else alarm_job stays current and runs again at the next period.
}

}  // namespace gwlog
