// Key reading: push-back, the key-wait hook's calls, and the mouse event record.
#include <vector>

#include "tests/kit/kit_fixture.h"

namespace pc::testing {
namespace {

// Runs of the same code shown once: how often the hook is called while waiting
// depends on the machine's events, its order does not.
std::vector<int> runs(const std::vector<int>& codes) {
    std::vector<int> out;
    for (int c : codes)
        if (out.empty() || out.back() != c) out.push_back(c);
    return out;
}

TEST(kit_keys, a_pushed_back_key_comes_first_and_the_hook_is_called_in_order) {
    kit_pc k;
    std::vector<int> codes, second_hook;
    std::vector<uint16_t> keys;
    int waiting_before = -1, waiting_pushed = -1;
    k.run(
        [&] {
            int calls_in_second_wait = 0;
            bool second = false;
            kit_set_key_wait_hook([&](int code) -> uint16_t {
                codes.push_back(code);
                if (second && code < 2 && ++calls_in_second_wait == 3) return 0x011B;
                return KIT_NO_KEY;
            });
            waiting_before = kit_key_waiting();
            kit_push_key(KIT_SELECT);
            kit_push_key(0x3B00);  // the second push replaces the first
            waiting_pushed = kit_key_waiting();
            keys.push_back(kit_read_key());
            keys.push_back(kit_read_key());  // Enter, typed by the scenario
            second = true;
            keys.push_back(kit_read_key());  // what the hook gives on its third call
            // Installing over a hook stops the old one first.
            kit_set_key_wait_hook([&](int code) -> uint16_t {
                second_hook.push_back(code);
                return KIT_NO_KEY;
            });
            kit_set_key_wait_hook(nullptr);
        },
        "wait 1s\nkey enter\nwait 1s\n");
    EXPECT_EQ(waiting_before, 0);
    EXPECT_EQ(waiting_pushed, 1);
    EXPECT_EQ(keys, (std::vector<uint16_t>{0x3B00, 0x1C0D, 0x011B}));
    EXPECT_EQ(runs(codes), (std::vector<int>{2, 0, 1, 0, 1, 3}));
    EXPECT_EQ(second_hook, (std::vector<int>{2, 3}));
}

TEST(kit_keys, the_mouse_record_gathers_button_events_until_the_program_clears_it) {
    kit_pc k({adapter_kind::ega, KIT_DRIVER_EGA_GRAPHICS, true});
    kit_mouse_event first{}, second{}, untouched{};
    int on = -1;
    k.run(
        [&] {
            on = kit_mouse_support(1);
            untouched = *kit_mouse_refresh();
            kit_read_key();
            first = *kit_mouse_refresh();
            kit_mouse_refresh()->event = KIT_MOUSE_CLEARED;
            kit_read_key();
            second = *kit_mouse_refresh();
            kit_close_display();
        },
        "wait 1s\nmouse 100 50 left\nkey enter\nmouse 200 70 right\nmouse 210 80\nkey enter\nwait 1s\n");
    EXPECT_EQ(on, 1);
    EXPECT_EQ(untouched.event, KIT_MOUSE_CLEARED);
    EXPECT_EQ(first.x, 100);
    EXPECT_EQ(first.y, 50);
    EXPECT_EQ(first.event, 0x02 | 0x04);
    EXPECT_EQ(second.x, 210);  // the pointer moved on after the click
    EXPECT_EQ(second.event, 0x08 | 0x10);
}

TEST(kit_keys, without_a_mouse_driver_mouse_support_is_refused) {
    kit_pc k;
    int on = -1;
    k.run([&] { on = kit_mouse_support(1); });
    EXPECT_EQ(on, 0);
}

}  // namespace
}  // namespace pc::testing
