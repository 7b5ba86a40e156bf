#pragma once
// The configuration record: every setting of the system, stored alone in
// GRIDWARD.CNF as 142 bytes of little-endian 16-bit integers, strings and flags.
#include <cstdint>

constexpr int cnf_file_size = 142;

struct cnf_record {
    int16_t com1, com2, com3, com4;  // the port chosen (a radio group)
    int16_t link_direct, link_modem; // cabled straight, or through a modem
    int16_t dial_tone, dial_pulse;   // tone ("T") or pulse ("P") dialling
    char modem_init[65];
    char dial_command[4];
    char phone_number[44];
    int16_t monitor_hours;           // total monitoring time of the data log
    int16_t shutdown_on_runtime;
    int16_t shutdown_on_temperature;
    int16_t runtime_threshold;       // minutes of runtime left that start the shutdown
    int16_t off_delay;               // minutes until the UPS switches its output off
    int16_t off_option_a;            // the OFF command carries the option "A"
    char temp_unit;                  // 'C'; anything else means Fahrenheit
};

void cnf_set_defaults(cnf_record& cnf);
// The record as the file holds it, and back.
void cnf_encode(const cnf_record& cnf, uint8_t out[cnf_file_size]);
void cnf_decode(const uint8_t in[cnf_file_size], cnf_record& cnf);

// gwlog's bounds on its own copy, in this order: a runtime threshold of at least 4
// minutes, then an off delay of at most the threshold less 2 and at least 1.
void cnf_bound_for_resident(cnf_record& cnf);

// 0 to 3 for COM1 to COM4, from the port flags; above 3 only with flag values
// other than 0 and 1, which every user of the port rejects.
int port_index(const cnf_record& cnf);
