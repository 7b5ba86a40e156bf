#pragma once
// A booted PC on which a test program opens the kit in one of its display modes,
// does its work while a scenario types and clicks, and is then looked at.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pc/crt/crt.h"
#include "pc/gfx/gfx.h"
#include "pc/kit/kit_display.h"
#include "pc/kit/kit_form.h"
#include "pc/kit/kit_keys.h"
#include "pc/kit/kit_window.h"
#include "tests/support/test_pc.h"

namespace pc::testing {

struct kit_setup {
    adapter_kind adapter = adapter_kind::ega;
    int driver = KIT_DRIVER_EGA_GRAPHICS;
    bool mouse = false;
    std::function<void(pc_config&)> tweak;  // anything else about the PC
};

class kit_pc {
public:
    explicit kit_pc(kit_setup setup = {})
        : setup_(setup), t([setup](pc_config& c) {
              c.video = setup.adapter;
              c.mouse = setup.mouse;
              if (setup.tweak) setup.tweak(c);
          }) {}

    // Starts the program KIT, which opens the kit's display and runs `body`, and
    // plays `scenario` meanwhile. The program then waits for a key that never
    // comes, so the prompt does not draw over what the body left.
    int run(std::function<void()> body, const std::string& scenario = "wait 1s\n") {
        int driver = setup_.driver;
        t.add_program("KIT", [body, driver](int, char**) {
            static constexpr int modes[] = {0, GFX_MODE_EGA_HIRES, GFX_MODE_COLOR_TEXT, GFX_MODE_MONO_TEXT};
            EXPECT_EQ(gfx_set_video_mode(modes[driver]), GFX_OK);
            EXPECT_EQ(kit_open_display(driver), 1);
            body();
            crt::bioskey(0);
            return 0;
        });
        int status = t.run("wait-prompt\ntype \"kit\\r\"\n" + scenario);
        if (status) ADD_FAILURE() << t.failure();
        return status;
    }

    std::string screen() const { return const_cast<test_pc&>(t).pc().screen_text(); }
    const devices::ega_planes& planes() { return t.pc().adapter.planes(); }

    kit_setup setup_;
    test_pc t;
};

// A window of sedwin_Class with the single-line border at (row, col), rows x cols inside.
inline kit_window* boxed_window(int row, int col, int rows, int cols) {
    kit_window* w = kit_window_create(&sedwin_Class);
    kit_window_set_colors(w, 0x4F, 0x4F, 0x4E, 0x4E, 0x4F);
    kit_window_set_border(w, &bd_box);
    kit_window_set_position(w, row, col);
    kit_window_set_size(w, rows, cols);
    kit_window_set_explode(w, &exp_std);
    return w;
}

}  // namespace pc::testing
