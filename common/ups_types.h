#pragma once
// What differs between the two kinds of UPS command interface, one entry a
// kind: the load query and how its answer is read, where the status frame lies
// in the answer to "F\r", how an on-line session starts and ends, and the texts
// of the status numbers. Code that needs any of these asks the table, never the
// type number.
#include <cstdint>

// Status numbers: 0-15 the alarm word's bits, then the two the bits leave out.
constexpr int alarm_bit_count = 16;
constexpr int status_inverter_on = 16, status_normal = 17, status_count = 18;

struct ups_type_entry {
    int16_t type;  // the ups_type described: 0 or 1
    // The load query, and the one used instead from the first answer to it that
    // holds no "%" on (null: the query never changes).
    const char* load_query;
    const char* load_query_instead;
    // The percent load in the answer to the load query.
    int (*load_of)(const char* answer);
    // Where the 80-character frame starts in the answer to "F\r", and the
    // length of an answer that holds one.
    int frame_offset;
    int frame_answer_length;
    // An on-line session: what goes before its fresh line (what makes the UPS
    // echo the user's keys), and what ends it; each character followed by a
    // wait of session_pace seconds, or back to back when that is 0.
    const char* session_start;
    const char* session_end;
    double session_pace;
    // The real-time monitor's text for each status number.
    const char* status_texts[status_count];
};

// The entry of type 1 for 1, that of type 0 for any other value: the resident
// monitor speaks only type 0.
const ups_type_entry& ups_type_of(int ups_type);

// The real-time monitor's text for a set alarm bit of a UPS type.
const char* alarm_bit_text(int ups_type, int bit);
