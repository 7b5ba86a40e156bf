// gridward with a room of the test's own, registered from outside shell as the
// rooms of monitor/ and analysis/ are: its codes run its actions, its state
// lasts the run, and in text modes the graphics codes still say they need EGA.
#include <gtest/gtest.h>

#include <cstdio>

#include "shell/gridward.h"
#include "shell/gridward_run.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

struct test_room : gridward::room_extension {
    int runs = 0;
};

int count_and_show(void* data, int code) {
    gridward::gridward_run& run = gridward::run_of(data);
    test_room& room = gridward::room_state<test_room>(run);
    char text[32];
    std::snprintf(text, sizeof text, "Room %d: %d", code, ++room.runs);
    run.msg.message_box(text, 2, 0, "", "", "");
    return 0;
}

void register_test_room(gridward::gridward_run& run) {
    gridward::register_action(run, gridward::menu_analyse_data_log, count_and_show);
    gridward::register_action(run, gridward::menu_power_log, count_and_show);
}

TEST(shell_rooms, a_room_from_outside_runs_on_its_codes_and_keeps_its_state_for_the_run) {
    struct row {
        adapter_kind video;
        const char* on_11;  // what the first entry, a graphics screen's, shows
    };
    for (const row& r : {row{adapter_kind::cga, "Color EGA graphics required."}, row{adapter_kind::ega, "Room 11: 3"}}) {
        testing::test_pc t([&](pc_config& c) { c.video = r.video; });
        t.add_program("ROOMS", [] {
            return gridward::make_program({gridward::register_shell_actions, register_test_room});
        }, 0x1000);
        ASSERT_EQ(t.run("wait-prompt\ntype \"rooms\\r\"\nwait-screen \"Analyse GW_DAT.TXT\" 30s\nwait 6s\n"
                        "key Down Down Enter\nwait-screen \"Room 13: 1\" 5s\nwait 3s\n"
                        "key Enter\nwait-screen \"Room 13: 2\" 5s\nwait 3s\n"
                        "key Up Up Enter\nwait-screen \"" + std::string(r.on_11) + "\" 5s\nwait 4s\n"
                        // Shell's own rooms are there too.
                        "key Right Right Right Down Enter\nwait-screen \"Return to DOS now?\" 5s\n"
                        "key Tab 0x4605\nwait-prompt 10s\n"),
                  0)
            << r.on_11 << ": " << t.failure() << t.pc().screen_text();
    }
}

}  // namespace
}  // namespace pc
