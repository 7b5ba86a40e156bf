#include "pc/machine/present_pacer.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/time_units.h"

namespace pc {
namespace {

using namespace time_units;

// The machine offers a picture at `at` (after host input, or not); the pacer
// allows it or not; an allowed picture is drawn when the screen changed.
struct attempt {
    nanoseconds at;
    bool after_input;
    bool drawn;
    bool changed = true;
};

TEST(present_pacer, draws_after_input_at_once_and_a_program_s_own_redraws_once_a_frame) {
    struct row {
        const char* what;
        std::vector<attempt> attempts;
    } rows[] = {
        {"the first picture", {{0, false, true}}},
        {"a redraw right after the last one waits for the frame",
         {{0, false, true}, {5 * ms, false, false}, {15 * ms, false, false}, {16 * ms, false, true}}},
        {"keys 5 ms apart are each shown at once",
         {{0, true, true}, {5 * ms, true, true}, {10 * ms, true, true}, {15 * ms, true, true}}},
        {"a key right after a program's redraw is shown at once",
         {{0, false, true}, {3 * ms, true, true}}},
        {"a stream of input is drawn at most once a millisecond",
         {{0, true, true}, {ms / 2, true, false}, {ms, true, true}}},
        {"once the input is shown, redraws wait for the frame again",
         {{0, true, true}, {5 * ms, false, false}, {15 * ms, false, false}, {16 * ms, false, true}}},
        {"a key whose picture is not ready yet keeps its claim until it is drawn",
         {{0, false, true}, {2 * ms, true, false, false}, {4 * ms, false, true}}},
    };
    for (const row& r : rows) {
        present_pacer p;
        for (size_t i = 0; i < r.attempts.size(); ++i) {
            const attempt& a = r.attempts[i];
            if (a.after_input) p.input(a.at);
            bool drawn = p.may_present(a.at) && a.changed;
            EXPECT_EQ(drawn, a.drawn) << r.what << ", attempt " << i;
            if (drawn) p.drawn(a.at);
        }
    }
}

TEST(present_pacer, says_when_a_held_picture_is_due) {
    present_pacer p;
    EXPECT_EQ(p.due(), 0u);
    p.drawn(100 * ms);
    EXPECT_EQ(p.due(), 116 * ms);
    p.input(100 * ms);
    EXPECT_EQ(p.due(), 101 * ms);
    p.drawn(101 * ms);
    EXPECT_EQ(p.due(), 117 * ms);
}

TEST(present_pacer, lets_a_waiting_machine_fall_behind_by_a_frame_and_more_while_the_screen_is_quiet) {
    present_pacer p;
    // A lone picture (a program's own: a clock, a reading) with nobody typing: the PC
    // is left alone.
    p.drawn(100 * ms);
    EXPECT_EQ(p.allowed_lag(100 * ms), present_pacer::still_lag);
    // A second one within a second is a screen that moves: the frame, until a
    // second after the one before the last.
    p.drawn(400 * ms);
    struct row {
        nanoseconds at;
        nanoseconds lag;
    } rows[] = {
        {400 * ms, present_pacer::frame},
        {100 * ms + ns_per_s - 1, present_pacer::frame},
        {100 * ms + ns_per_s, present_pacer::still_lag},
        {100 * ms + 60 * ns_per_s, present_pacer::still_lag},
    };
    for (const row& r : rows) EXPECT_EQ(p.allowed_lag(r.at), r.lag) << r.at;
    // Once a second, as the real-time monitor redraws its readings: no animation.
    for (int k = 2; k < 10; ++k) {
        p.drawn(k * ns_per_s);
        EXPECT_EQ(p.allowed_lag(k * ns_per_s), present_pacer::still_lag) << k;
    }
    // Input: the frame for a second, whether it changes the screen or not (a lone
    // Esc being decided on), a quarter of a second until ten seconds have passed.
    nanoseconds later = 200 * ns_per_s;
    p.input(later);
    EXPECT_EQ(p.allowed_lag(later + 500 * ms), present_pacer::frame);
    EXPECT_EQ(p.allowed_lag(later + ns_per_s), present_pacer::quiet_lag);
    EXPECT_EQ(p.allowed_lag(later + 10 * ns_per_s - 1), present_pacer::quiet_lag);
    EXPECT_EQ(p.allowed_lag(later + 10 * ns_per_s), present_pacer::still_lag);
    p.input(later + 20 * ns_per_s);
    p.drawn(later + 20 * ns_per_s);
    EXPECT_EQ(p.allowed_lag(later + 20 * ns_per_s + ms), present_pacer::frame);
}

TEST(present_pacer, a_pc_without_a_screen_keeps_a_quarter_second_while_driven_and_a_second_when_left_alone) {
    present_pacer p;
    EXPECT_EQ(p.idle_lag(0), present_pacer::still_lag);
    p.input(5 * ns_per_s);  // a control line
    EXPECT_EQ(p.idle_lag(5 * ns_per_s), present_pacer::quiet_lag);
    EXPECT_EQ(p.idle_lag(15 * ns_per_s - 1), present_pacer::quiet_lag);
    EXPECT_EQ(p.idle_lag(15 * ns_per_s), present_pacer::still_lag);
}

}  // namespace
}  // namespace pc
