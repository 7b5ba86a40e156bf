#pragma once
// A booted EGA PC on which a test draws through the graphics library, as a DOS
// program does, and then looks at the pixels.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pc/crt/crt.h"
#include "pc/gfx/gfx.h"
#include "tests/support/test_pc.h"

namespace pc::testing {

class gfx_pc : public ::testing::Test {
protected:
    explicit gfx_pc(adapter_kind kind = adapter_kind::ega)
        : t([kind](pc_config& c) { c.video = kind; }) {}

    // Runs `body` as a program in graphics mode 10h (unless `graphics` is false).
    // The program then waits for a key that never comes and the PC stops there, so
    // the shell's prompt does not draw over the picture.
    void draw(std::function<void()> body, bool graphics = true) {
        t.add_program("DRAW", [body, graphics](int, char**) {
            if (graphics) {
                EXPECT_EQ(gfx_set_video_mode(GFX_MODE_EGA_HIRES), GFX_OK);
            }
            body();
            crt::bioskey(0);
            return 0;
        });
        ASSERT_EQ(t.run("wait-prompt\ntype \"draw\\r\"\nwait 5s\n"), 0) << t.failure();
    }

    const devices::ega_planes& planes() { return t.pc().adapter.planes(); }
    int pixel(int x, int y) { return planes().pixel(x, y); }

    // The pixels of a screen rectangle, one hex digit each, a line a row.
    std::string pixels(int x1, int y1, int x2, int y2) {
        std::string s;
        for (int y = y1; y <= y2; ++y) {
            for (int x = x1; x <= x2; ++x) s += "0123456789ABCDEF"[planes().pixel(x, y)];
            s += '\n';
        }
        return s;
    }

    test_pc t;
};

}  // namespace pc::testing
