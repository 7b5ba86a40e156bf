// Message boxes, status popups and the file-name check, on the kit.
#include <gtest/gtest.h>

#include <sstream>

#include "shell/messages.h"
#include "tests/kit/kit_fixture.h"

namespace pc {
namespace {

using testing::kit_pc;
using testing::kit_setup;

// Splits at newlines, so the index of an entry is its screen row counted from 0; a newline at the
// very end adds no empty row.
std::vector<std::string> rows_of(const std::string& screen) {
    std::vector<std::string> rows;
    std::stringstream s(screen);
    for (std::string line; std::getline(s, line);) rows.push_back(line);
    return rows;
}

// The column of the first occurrence of `what` in a UTF-8 row, in characters.
int column_of(const std::string& row, const std::string& what) {
    size_t at = row.find(what);
    // A missing text gives -1, which no real column equals, so the caller's comparison fails.
    if (at == std::string::npos) return -1;
    int col = 0;
    // UTF-8 continuation bytes have the top bits 10 and are skipped, so a three-byte box character
    // counts once. With 26 blanks, a corner and 25 line characters in front, the byte offset is 26
    // + 26 * 3 = 104 but the column is 52.
    for (size_t i = 0; i < at; ++i)
        if ((uint8_t(row[i]) & 0xC0) != 0x80) ++col;
    return col;
}

TEST(shell_messages, a_two_line_popup_is_25_wide_at_row_10_column_26) {
    kit_pc k({adapter_kind::ega, KIT_DRIVER_COLOR_TEXT});
    gridward::messages m;
    k.run([&] { m.status_popup("WARNING:|GridWard TSR suspended!"); });
    auto rows = rows_of(k.screen());
    // Rows up to 12 are indexed below, so a shorter screen must end the test here.
    ASSERT_GE(rows.size(), 13u);
    // The box: its border at row 10, column 26, two lines of 25 inside.
    EXPECT_EQ(column_of(rows[10], "┌"), 26) << rows[10];
    EXPECT_EQ(column_of(rows[10], "┐"), 26 + 25 + 1) << rows[10];
    EXPECT_NE(rows[11].find("WARNING:"), std::string::npos);
    EXPECT_NE(rows[12].find("GridWard TSR suspended!"), std::string::npos);
}

TEST(shell_messages, lines_split_at_bars_and_are_cut_at_21) {
    struct row {
        const char* text;
        int lines;
    };
    // Two bars in a row still make an empty line between them, hence 3 for "a||b"; the last text
    // has 23 pieces, two over the limit.
    const row rows[] = {{"one line", 1}, {"a||b", 3}, {"1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19|20|21|22|23", 21}};
    for (const row& r : rows) {
        kit_pc k({adapter_kind::ega, KIT_DRIVER_COLOR_TEXT});
        gridward::messages m;
        k.run([&] { m.status_popup(r.text); });
        int box_rows = 0;
        for (const std::string& line : rows_of(k.screen()))
            if (line.find("│") != std::string::npos) ++box_rows;
        EXPECT_EQ(box_rows, r.lines) << r.text;
        // "22" is the first piece past the limit and is not part of any kept piece, so finding it
        // would mean the cut came too late.
        if (r.lines == 21) {
            EXPECT_EQ(k.screen().find("22"), std::string::npos);
        }
    }
}

TEST(shell_messages, a_timed_box_closes_on_its_second_or_on_a_key_that_it_takes) {
    struct row {
        const char* scenario;
        bool key;
    };
    // The first row presses nothing and outlasts the 3 seconds of the box; the second sends its
    // key after about one second, while the box is still up.
    for (row r : {row{"wait 10s\n", false}, row{"wait 1s\nkey 0x1E61\nwait 5s\n", true}}) {
        kit_pc k({adapter_kind::ega, KIT_DRIVER_COLOR_TEXT});
        gridward::messages m;
        nanoseconds shown = 0, closed = 0;
        bool key_left = true;
        k.run([&] {
            shown = crt::machine().now();
            m.message_box("Unknown UPS.", 3, 1, "", "", "");
            closed = crt::machine().now();
            // bioskey(1) only looks at the keyboard buffer, so a key the box had left there would
            // still be seen.
            key_left = crt::bioskey(1) != 0;
        }, r.scenario);
        double seconds = double(closed - shown) / double(ns_per_s);
        if (r.key) {
            // Well under the 2 seconds that a timeout needs at least, so only the key can have
            // closed the box.
            EXPECT_LT(seconds, 1.5);
            EXPECT_FALSE(key_left);  // taken by the box
        } else {
            EXPECT_GT(seconds, 2.0);  // between seconds - 1 and seconds
            EXPECT_LE(seconds, 3.01);
        }
    }
}

TEST(shell_messages, a_modal_box_returns_the_chosen_button) {
    kit_pc k({adapter_kind::ega, KIT_DRIVER_COLOR_TEXT});
    gridward::messages m;
    // Not a button's number: if the box never returns, the check below fails.
    int code = -5;
    // The first wait lets the box open before the keys come. Tab goes from Yes to No, and buttons
    // count from 1, so the answer is 2.
    k.run([&] { code = m.message_box("Delete the log?", 0, 0, "Yes", "No", ""); },
          "wait 500ms\nkey Tab\nkey 0x4605\nwait 1s\n");
    EXPECT_EQ(code, 2);
}

TEST(shell_messages, file_names_are_base_names_only) {
    struct row {
        const char* name;
        int quiet, result;
        const char* message;  // null: none
    };
    // Nine characters pass, so length is not judged here. CONFIG passes too: a name that merely
    // begins like the device CON is not refused. With quiet set, a refusal still returns 0.
    const row rows[] = {
        {"SHUTDOWN1", 0, 1, nullptr},   {"", 0, 0, "File name required."},
        {"A.GWM", 0, 0, "Invalid file name."}, {"C:X", 0, 0, "Invalid file name."},
        {"DIR\\X", 0, 0, "Invalid file name."}, {"a/b", 1, 0, nullptr},
        {"", 1, 0, nullptr},
        // A device is no file, whatever the case.
        {"AUX", 0, 0, "Invalid file name."}, {"lpt1", 0, 0, "Invalid file name."},
        {"CLOCK$", 0, 0, "Invalid file name."}, {"com1", 1, 0, nullptr}, {"CONFIG", 0, 1, nullptr},
    };
    for (const row& r : rows) {
        kit_pc k({adapter_kind::ega, KIT_DRIVER_COLOR_TEXT});
        gridward::messages m;
        int result = -1;
        std::string seen;
        k.run([&] {
            // The box is up for 2 seconds: look at the screen while it is.
            crt::setvect(0x1C, crt::interrupt_handler([&](crt::regs&) {
                // Interrupt 0x1C comes with every timer tick, so this runs while the call below is
                // still waiting on its box; seen keeps the text after the box has gone.
                std::string s = k.screen();
                if (r.message && s.find(r.message) != std::string::npos) seen = r.message;
            }));
            result = m.file_name_entry(r.name, r.quiet);
        }, "wait 5s\n");
        EXPECT_EQ(result, r.result) << r.name;
        EXPECT_EQ(seen, r.message ? r.message : "") << r.name;
    }
}

}  // namespace
}  // namespace pc

namespace pc {
namespace {

TEST(shell_mouse, the_right_button_drain_forgets_old_clicks_and_hiding_needs_no_driver) {
    struct row {
        bool mouse;
        const char* scenario;
        int first, second;
    };
    // One click gives 1 and then 0, since the first drain uses it up; without a click or without a
    // driver both calls give 0.
    for (row r : {row{true, "mouse 100 100 right\nwait 500ms\n", 1, 0}, row{true, "wait 500ms\n", 0, 0},
                  row{false, "wait 500ms\n", 0, 0}}) {
        testing::kit_pc k({adapter_kind::ega, KIT_DRIVER_COLOR_TEXT, r.mouse});
        int first = -1, second = -1;
        k.run([&] {
            gridward::mouse_pointer_hide();
            gridward::mouse_pointer_show();
            // The click has to be registered before the first drain, or that call would find
            // nothing and the second would get it.
            long start = crt::clock();
            while (crt::clock() - start < 5) crt::relax();  // the click happens meanwhile
            first = gridward::drain_right_button();
            second = gridward::drain_right_button();
        }, std::string(r.scenario) + "wait 1s\n");
        EXPECT_EQ(first, r.first) << r.mouse << r.scenario;
        EXPECT_EQ(second, r.second);
    }
}

}  // namespace
}  // namespace pc
