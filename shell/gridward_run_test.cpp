// The run's menu table and the rooms' state, without a PC: what a room relies on
// when it registers its actions.
#include "shell/gridward_run.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace gridward;

// What the test's actions saw, kept by the run as a room's state is.
struct calls : room_extension {
    std::vector<int> codes;
};

int record(void* data, int code) {
    room_state<calls>(run_of(data)).codes.push_back(code);
    return code + 1000;
}

TEST(shell_menu_table, each_code_runs_its_own_action_and_codes_outside_the_table_run_nothing) {
    gridward_run run;
    // The corners of the table and one inside.
    for (int code : {11, 17, 23, 41, 47}) EXPECT_EQ(register_action(run, code, record), 1) << code;
    // Units 0, 8 and 9 and tens outside 1..4 have no cell: nothing is written.
    for (int code : {-1, 0, 5, 10, 18, 19, 20, 40, 48, 49, 50, 57, 99, 117, 1000})
        EXPECT_EQ(register_action(run, code, record), 0) << code;

    const struct {
        int code, result;
    } rows[] = {
        {11, 1011}, {17, 1017}, {23, 1023}, {41, 1041}, {47, 1047},
        // Neighbours of registered cells, and codes beyond the table: nothing runs.
        {12, 0}, {16, 0}, {18, 0}, {19, 0}, {20, 0}, {21, 0}, {22, 0}, {24, 0}, {27, 0}, {30, 0}, {31, 0},
        {37, 0}, {40, 0}, {46, 0}, {48, 0}, {49, 0}, {50, 0}, {51, 0}, {0, 0}, {-1, 0}, {-11, 0}, {71, 0},
        {117, 0}, {471, 0},
    };
    for (const auto& r : rows) EXPECT_EQ(run_menu_action(run, r.code), r.result) << r.code;
    EXPECT_EQ(room_state<calls>(run).codes, (std::vector<int>{11, 17, 23, 41, 47}));
}

TEST(shell_menu_table, a_later_registration_replaces_an_earlier_one_and_null_takes_it_out) {
    gridward_run run;
    register_action(run, menu_about, [](void*, int) { return 1; });
    register_action(run, menu_about, [](void*, int) { return 2; });
    EXPECT_EQ(run_menu_action(run, menu_about), 2);
    register_action(run, menu_about, nullptr);
    EXPECT_EQ(run_menu_action(run, menu_about), 0);
}

// A room's state that counts its own end, and one more kind made from it.
struct counted : room_extension {
    int* freed = nullptr;
    ~counted() override {
        if (freed) ++*freed;
    }
};
struct counted_too : counted {};

// A state that has nothing but what value-initialising gives it.
struct plain : room_extension {
    int shown;
    char title[8];
};

TEST(shell_room_state, a_room_finds_its_own_state_again_and_the_run_frees_every_one) {
    int freed = 0;
    {
        gridward_run run;
        calls& first = room_state<calls>(run);
        first.codes.push_back(21);
        EXPECT_EQ(&room_state<calls>(run), &first);
        // Each type is a state of its own, even one derived from another.
        room_state<counted>(run).freed = &freed;
        room_state<counted_too>(run).freed = &freed;
        EXPECT_NE(static_cast<counted*>(&room_state<counted_too>(run)), &room_state<counted>(run));
        plain& p = room_state<plain>(run);
        EXPECT_EQ(p.shown, 0);
        EXPECT_EQ(p.title[0], 0);
        EXPECT_EQ(room_state<calls>(run).codes, std::vector<int>{21});
        EXPECT_EQ(freed, 0);
    }
    EXPECT_EQ(freed, 2);
}

}  // namespace
