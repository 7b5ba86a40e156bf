// The INT 33h mouse driver, driven by scripted pointer events, as programs use it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/crt/crt.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

using crt::regs;

regs mouse(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    crt::int86(0x33, &r, &r);
    return r;
}

testing::test_pc with_mouse() {
    return testing::test_pc([](pc_config& c) { c.mouse = true; });
}

// Runs `before` as a program, lets the scenario `events` act while it waits for a
// key, then runs `after`.
void run(testing::test_pc& t, std::function<void()> before, const std::string& events, std::function<void()> after) {
    t.add_program("M", [&](int, char**) {
        before();
        crt::bioskey(0);
        after();
        return 0;
    });
    std::string script = "wait-prompt\ntype \"m\\r\"\nwait 100ms\n" + events + "key Enter\nwait-prompt\n";
    ASSERT_EQ(t.run(script), 0) << t.failure();
}

TEST(mouse_driver, without_the_option_int_33h_points_at_an_iret) {
    testing::test_pc t;
    uint8_t opcode = 0;
    t.add_program("M", [&](int, char**) {
        far_ptr v = crt::getvect(0x33);
        opcode = crt::peekb(v.seg, v.off);
        return 0;
    });
    ASSERT_EQ(t.run("wait-prompt\ntype \"m\\r\"\nwait-prompt\n"), 0) << t.failure();
    EXPECT_EQ(opcode, 0xCF);
    EXPECT_FALSE(t.pc().mouse.installed());

    testing::test_pc scripted;
    EXPECT_NE(scripted.run("wait-prompt\nmouse 10 10\n"), 0);
    EXPECT_NE(scripted.failure().find("start gwpc with --mouse"), std::string::npos) << scripted.failure();
}

TEST(mouse_driver, reset_reports_presence_and_three_buttons) {
    testing::test_pc t = with_mouse();
    regs reset, where;
    uint8_t opcode = 0;
    t.add_program("M", [&](int, char**) {
        far_ptr v = crt::getvect(0x33);
        opcode = crt::peekb(v.seg, v.off);
        reset = mouse(0x0000);
        where = mouse(0x0003);
        return 0;
    });
    ASSERT_EQ(t.run("wait-prompt\ntype \"m\\r\"\nwait-prompt\n"), 0) << t.failure();
    EXPECT_NE(opcode, 0xCF);
    EXPECT_EQ(reset.ax, 0xFFFF);
    EXPECT_EQ(reset.bx, 3);
    EXPECT_EQ(where.bx, 0);
    EXPECT_EQ(where.cx, 320);
    EXPECT_EQ(where.dx, 175);
}

TEST(mouse_driver, the_pointer_shows_when_every_hide_has_its_show) {
    testing::test_pc t = with_mouse();
    std::vector<bool> shown;
    t.add_program("M", [&](int, char**) {
        auto note = [&] { shown.push_back(t.pc().mouse.pointer_shown()); };
        mouse(0x0000);
        note();          // hidden after a reset
        mouse(0x0001);
        note();
        mouse(0x0001);   // a second show does not need a second hide
        mouse(0x0002);
        note();
        mouse(0x0002);
        mouse(0x0001);
        note();          // hidden twice, shown once
        mouse(0x0001);
        note();
        return 0;
    });
    ASSERT_EQ(t.run("wait-prompt\ntype \"m\\r\"\nwait-prompt\n"), 0) << t.failure();
    EXPECT_EQ(shown, (std::vector<bool>{false, true, false, false, true}));
}

TEST(mouse_driver, presses_and_releases_are_counted_per_button_until_asked) {
    struct row {
        const char* button;
        uint16_t index;
    };
    const row rows[] = {{"left", 0}, {"right", 1}, {"middle", 2}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.button);
        testing::test_pc t = with_mouse();
        regs where, pressed, pressed_again, released, other;
        run(
            t, [] { mouse(0x0000); },
            std::string("mouse 100 50 ") + r.button + "\nmouse 200 60 " + r.button + "\nmouse 300 70\n",
            [&] {
                where = mouse(0x0003);
                pressed = mouse(0x0005, r.index);
                pressed_again = mouse(0x0005, r.index);
                released = mouse(0x0006, r.index);
                other = mouse(0x0005, uint16_t((r.index + 1) % 3));
            });
        EXPECT_EQ(where.cx, 300);
        EXPECT_EQ(where.dx, 70);
        EXPECT_EQ(where.bx, 0);
        EXPECT_EQ(pressed.bx, 2);
        EXPECT_EQ(pressed.cx, 200);  // where the last press was
        EXPECT_EQ(pressed.dx, 60);
        EXPECT_EQ(pressed_again.bx, 0);
        EXPECT_EQ(released.bx, 2);
        EXPECT_EQ(other.bx, 0);
    }
}

TEST(mouse_driver, the_event_handler_gets_the_events_it_asked_for) {
    struct call {
        uint16_t ax, bx, cx, dx;
        bool operator==(const call&) const = default;
    };
    struct row {
        uint16_t mask;
        std::vector<call> calls;
    };
    const std::string events = "mouse 10 20\nmouse 30 40 right\nmouse 30 40 middle\nmouse 50 60 left\n";
    const row rows[] = {
        {0x7F,
         {{0x01, 0, 10, 20}, {0x09, 2, 30, 40}, {0x10, 0, 30, 40}, {0x20, 4, 30, 40}, {0x40, 0, 30, 40},
          {0x03, 1, 50, 60}, {0x04, 0, 50, 60}}},
        {0x06, {{0x02, 1, 50, 60}, {0x04, 0, 50, 60}}},  // left only, and without the motion bit
        {0x00, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.mask);
        testing::test_pc t = with_mouse();
        std::vector<call> calls;
        bool called_with_interrupts_on = false;
        run(
            t,
            [&] {
                mouse(0x0000);
                far_ptr handler = crt::interrupt_handler([&](regs& in) {
                    calls.push_back({in.ax, in.bx, in.cx, in.dx});
                    called_with_interrupts_on |= crt::machine().interrupts_enabled();
                });
                regs set;
                set.ax = 0x000C;
                set.cx = r.mask;
                set.es = handler.seg;
                set.dx = handler.off;
                crt::int86(0x33, &set, &set);
            },
            events, [] {});
        EXPECT_EQ(calls, r.calls);
        EXPECT_FALSE(called_with_interrupts_on) << "the handler runs in the interrupt, with interrupts off";
    }
}

TEST(mouse_driver, ranges_hold_the_pointer_and_positions_can_be_set) {
    testing::test_pc t = with_mouse();
    regs held, set, moved;
    run(
        t,
        [] {
            mouse(0x0000);
            mouse(0x0007, 0, 400, 100);  // either order
            mouse(0x0008, 0, 20, 80);
        },
        "mouse 639 0\n",
        [&] {
            held = mouse(0x0003);
            mouse(0x0004, 0, 150, 50);
            set = mouse(0x0003);
            moved = mouse(0x000B);
        });
    EXPECT_EQ(held.cx, 400);
    EXPECT_EQ(held.dx, 20);
    EXPECT_EQ(set.cx, 150);
    EXPECT_EQ(set.dx, 50);
    // The motion the device made, from where the ranges had put the pointer.
    EXPECT_EQ(int16_t(moved.cx), 400 - 320);
    EXPECT_EQ(int16_t(moved.dx), 20 - 80);
}

TEST(mouse_script, bad_mouse_commands_fail_with_a_reason) {
    struct row {
        const char* line;
        const char* why;
    };
    const row rows[] = {
        {"mouse 640 10", "not a pixel"},
        {"mouse 10 -1", "not a pixel"},
        {"mouse 10", "needs X Y"},
        {"mouse 1 2 both", "unknown button"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.line);
        testing::test_pc t = with_mouse();
        EXPECT_EQ(t.run(std::string("wait-prompt\n") + r.line + "\n"), 1);
        EXPECT_NE(t.failure().find(r.why), std::string::npos) << t.failure();
    }
}

}  // namespace
}  // namespace pc
