/*
 * Checks the type table through its two lookups: alarm texts by bit, and the entry fields that
 * must agree with the frame length and the status numbers.
 */
#include "common/ups_types.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/ups_protocol.h"

namespace {

TEST(ups_alarms, bit_texts_differ_by_type) {
    EXPECT_STREQ(alarm_bit_text(0, 11), "Low Runtime Left");
    EXPECT_STREQ(alarm_bit_text(1, 11), "Low Runtime Remaining");
    EXPECT_STREQ(alarm_bit_text(0, 0), "Miscellaneous Alarm 01");
    EXPECT_STREQ(alarm_bit_text(1, 13), "Circuit Breaker Shutdn");
    // Bit 15 is one the types share: both say "High Temperature".
    EXPECT_STREQ(alarm_bit_text(1, 15), alarm_bit_text(0, 15));
}

TEST(ups_types, each_type_reads_a_whole_frame_and_a_type_not_found_reads_as_type_0) {
    for (int type : {0, 1}) {
        const ups_type_entry& e = ups_type_of(type);
        EXPECT_EQ(e.type, type);
        // The length that suffices holds the whole frame after its offset.
        EXPECT_EQ(e.frame_answer_length, e.frame_offset + status_frame_length) << type;
        for (int n = 0; n < status_count; ++n) EXPECT_GT(std::strlen(e.status_texts[n]), 0u) << type << " " << n;
        EXPECT_STREQ(e.status_texts[status_inverter_on], "Inverter On");
        EXPECT_STREQ(e.status_texts[status_normal], "Normal");
    }
    // Comparing addresses proves that an unknown type gets the very entry of type 0, not one that
    // merely looks like it.
    for (int other : {-1, 2, 0x7FFF}) EXPECT_EQ(&ups_type_of(other), &ups_type_of(0)) << other;
}

}  // namespace
