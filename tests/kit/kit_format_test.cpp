// Windows built from field formats, as the message boxes build theirs.
#include <string>

#include "tests/kit/kit_fixture.h"

namespace pc::testing {
namespace {

TEST(kit_format, a_message_box_built_from_formats_shows_its_lines_and_buttons) {
    kit_pc k({adapter_kind::ega, KIT_DRIVER_EGA_GRAPHICS, true});
    std::string screen;
    int code = -99, fields = -1, buttons = -1, malformed[3] = {0, 0, 0};
    k.run(
        [&] {
            kit_mouse_support(1);
            kit_window* w = boxed_window(9, 25, 4, 25);
            kit_window_set_mouse(w, &sedmou_GreedyClick);
            char lines[2][24] = {"WARNING:", "GridWard TSR suspended!"};
            fields = 0;
            for (int i = 0; i < 2; ++i) {
                char format[40];
                std::snprintf(format, sizeof format, "@p[%d,1]@fpd3[@[%d,#]]", i, 23);
                fields += kit_window_add_format(w, format);
                kit_field_bind_text(w, i, lines[i], 0);
            }
            buttons = kit_window_add_format(w, "@p[3,2]@fh1[ Retry ]  @fh1[ Leave ]");
            malformed[0] = kit_window_add_format(w, "@q");
            malformed[1] = kit_window_add_format(w, "@p[1]");
            malformed[2] = kit_window_add_format(w, "@fpd3[@[x,#]]");
            kit_window_paint(w, KIT_PAINT_ALL);
            screen = k.screen();
            code = kit_window_run(w);
            kit_window_destroy(w);
            kit_close_display();
        },
        // Row 3 of the inside is screen row 13; " Leave " starts at column 26 + 2 + 9.
        "wait 1s\nmouse " + std::to_string((26 + 12) * 8) + " " + std::to_string(13 * 14 + 7) + " left\nwait 1s\n");
    EXPECT_EQ(fields, 2);
    EXPECT_EQ(buttons, 2);
    EXPECT_EQ(malformed[0], -1);
    EXPECT_EQ(malformed[1], -1);
    EXPECT_EQ(malformed[2], -1);
    EXPECT_NE(screen.find("│ WARNING:                │"), std::string::npos) << screen;
    EXPECT_NE(screen.find("│ GridWard TSR suspended! │"), std::string::npos);
    EXPECT_NE(screen.find("│   Retry    Leave        │"), std::string::npos);
    EXPECT_EQ(code, 2);
}

}  // namespace
}  // namespace pc::testing
