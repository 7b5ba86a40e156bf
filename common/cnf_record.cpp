#include "common/cnf_record.h"

#include <cstring>

namespace {

// Field offsets in the file (all of them, though some fields are read in a row).
[[maybe_unused]] constexpr int at_com1 = 0, at_link_direct = 8, at_dial_tone = 12, at_modem_init = 16, at_dial_command = 81,
              at_phone_number = 85, at_monitor_hours = 129, at_temp_unit = 141;

void put16(uint8_t* p, int16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(uint16_t(v) >> 8);
}

int16_t get16(const uint8_t* p) { return int16_t(p[0] | (p[1] << 8)); }

// The strings' areas are copied whole: bytes after the terminator are whatever
// the file holds, but the last byte of the area always ends the string in memory.
void get_text(char* dst, const uint8_t* src, size_t n) {
    std::memcpy(dst, src, n);
    dst[n - 1] = 0;
}

}  // namespace

void cnf_set_defaults(cnf_record& cnf) {
    std::memset(&cnf, 0, sizeof cnf);
    cnf.com1 = 1;
    cnf.link_direct = 1;
    cnf.dial_tone = 1;
    std::strcpy(cnf.modem_init, "ATZ");
    std::strcpy(cnf.dial_command, "ATD");
    cnf.monitor_hours = 8;
    cnf.shutdown_on_runtime = 1;
    cnf.shutdown_on_temperature = 1;
    cnf.runtime_threshold = 5;
    cnf.off_delay = 2;
    cnf.off_option_a = 1;
    cnf.temp_unit = 'C';
}

void cnf_encode(const cnf_record& cnf, uint8_t out[cnf_file_size]) {
    const int16_t head[8] = {cnf.com1,        cnf.com2,        cnf.com3,      cnf.com4,
                             cnf.link_direct, cnf.link_modem,  cnf.dial_tone, cnf.dial_pulse};
    for (int i = 0; i < 8; ++i) put16(out + at_com1 + 2 * i, head[i]);
    std::memcpy(out + at_modem_init, cnf.modem_init, sizeof cnf.modem_init);
    std::memcpy(out + at_dial_command, cnf.dial_command, sizeof cnf.dial_command);
    std::memcpy(out + at_phone_number, cnf.phone_number, sizeof cnf.phone_number);
    const int16_t tail[6] = {cnf.monitor_hours,     cnf.shutdown_on_runtime, cnf.shutdown_on_temperature,
                             cnf.runtime_threshold, cnf.off_delay,           cnf.off_option_a};
    for (int i = 0; i < 6; ++i) put16(out + at_monitor_hours + 2 * i, tail[i]);
    out[at_temp_unit] = uint8_t(cnf.temp_unit);
}

void cnf_decode(const uint8_t in[cnf_file_size], cnf_record& cnf) {
    int16_t* head[8] = {&cnf.com1,        &cnf.com2,       &cnf.com3,      &cnf.com4,
                        &cnf.link_direct, &cnf.link_modem, &cnf.dial_tone, &cnf.dial_pulse};
    for (int i = 0; i < 8; ++i) *head[i] = get16(in + at_com1 + 2 * i);
    get_text(cnf.modem_init, in + at_modem_init, sizeof cnf.modem_init);
    get_text(cnf.dial_command, in + at_dial_command, sizeof cnf.dial_command);
    get_text(cnf.phone_number, in + at_phone_number, sizeof cnf.phone_number);
    int16_t* tail[6] = {&cnf.monitor_hours,     &cnf.shutdown_on_runtime, &cnf.shutdown_on_temperature,
                        &cnf.runtime_threshold, &cnf.off_delay,           &cnf.off_option_a};
    for (int i = 0; i < 6; ++i) *tail[i] = get16(in + at_monitor_hours + 2 * i);
    cnf.temp_unit = char(in[at_temp_unit]);
}

void cnf_bound_for_resident(cnf_record& cnf) {
    if (cnf.runtime_threshold < 4) cnf.runtime_threshold = 4;
    if (cnf.off_delay > cnf.runtime_threshold - 2) cnf.off_delay = int16_t(cnf.runtime_threshold - 2);
    if (cnf.off_delay < 1) cnf.off_delay = 1;
}

int port_index(const cnf_record& cnf) { return (cnf.com3 << 1) | cnf.com2 | (cnf.com4 * 3); }
