// The text-editor field: the text operations, the view that scrolls with the
// cursor, loading a file in pieces, writing the text out, and the field in a
// running window with its key function and a key-wait hook feeding it.
#include <functional>
#include <string>
#include <vector>

#include "pc/kit/kit_editor.h"
#include "pc/kit/kit_screen_file.h"
#include "tests/kit/kit_fixture.h"

namespace pc::testing {
namespace {

const kit_setup color_text{adapter_kind::ega, KIT_DRIVER_COLOR_TEXT};

// A window at (2, 5) whose editor field fills its inside, 4 rows of 10.
kit_window* editor_window(kit_editor** e) {
    kit_window* w = boxed_window(2, 5, 4, 10);
    kit_window_set_colors(w, 0x07, 0x0F, 0x70, 0, 0);
    kit_field_spec spec{KIT_FIELD_EDITOR, 0, 0, 10, "", 0, 0, 4};
    EXPECT_EQ(kit_field_add(w, &spec), 0);
    *e = kit_editor_of(w, 0);
    EXPECT_NE(*e, nullptr);
    return w;
}

// The text as the program writes it out (a binary stream: line ends as '\n').
std::string written(kit_editor* e, long* count = nullptr) {
    crt::FILE* f = crt::fopen("C:\\OUT.TXT", "wb");
    long n = kit_editor_write(e, f);
    crt::fclose(f);
    if (count) *count = n;
    f = crt::fopen("C:\\OUT.TXT", "rb");
    std::string s;
    for (int c; (c = crt::fgetc(f)) >= 0;) s += char(c);
    crt::fclose(f);
    return s;
}

// Row `r` of the editor window's field, read from colour text memory.
std::string field_row(int r) {
    std::string s;
    for (int c = 0; c < 10; ++c) s += char(crt::peek(0xB800, uint16_t(((3 + r) * 80 + 6 + c) * 2)) & 0xFF);
    return s;
}

void insert(kit_editor* e, const std::string& s) { kit_editor_insert(e, s.data(), int(s.size())); }

TEST(kit_editor, the_text_operations_edit_at_the_cursor_and_keep_it_inside_the_text) {
    struct row {
        const char* what;
        std::function<int(kit_editor*)> ops;  // the last call's result
        std::string text;
        int result, cursor_row, cursor_col;
    };
    const std::vector<row> rows = {
        {"insert across a line end", [](kit_editor* e) { return kit_editor_insert(e, "ab\ncd", 5); },
         "ab\ncd", 1, 1, 2},
        {"insert in the middle of a line",
         [](kit_editor* e) {
             insert(e, "abc\nz");
             kit_editor_move(e, -1, 0);  // (0, 1): the column is kept inside the shorter move
             kit_editor_move(e, 0, 1);
             return kit_editor_insert(e, "X\nY", 3);
         },
         "abX\nYc\nz", 1, 1, 1},
        {"a backspace from the far end: end, one left, delete there",
         [](kit_editor* e) {
             insert(e, "ok\nab");
             kit_editor_start(e);
             kit_editor_end(e);
             kit_editor_move(e, 0, -1);
             int r = 0, c = 0;
             kit_editor_cursor(e, &r, &c);
             return kit_editor_delete_at(e, r, c);
         },
         "ok\na", 1, 1, 1},
        {"deleting a line end joins the next line",
         [](kit_editor* e) {
             insert(e, "ab\ncd");
             return kit_editor_delete_at(e, 0, 2);
         },
         "abcd", 1, 0, 4},
        {"nothing to delete past the end of the text",
         [](kit_editor* e) {
             insert(e, "ab");
             return kit_editor_delete_at(e, 0, 2) + kit_editor_delete_at(e, 1, 0) + kit_editor_delete_at(e, 0, 3);
         },
         "ab", 0, 0, 2},
        {"moves stop at the ends of the text and of the line",
         [](kit_editor* e) {
             insert(e, "abc\nx\nlonger");
             kit_editor_move(e, -9, 0);
             kit_editor_move(e, 0, 9);  // end of "abc"
             kit_editor_move(e, 1, 0);  // onto "x": its end
             kit_editor_move(e, 0, -9);
             kit_editor_move(e, 9, 0);
             return 1;
         },
         "abc\nx\nlonger", 1, 2, 0},
        {"a NUL takes a column and is left out of the written text",
         [](kit_editor* e) { return kit_editor_insert(e, "a\0b", 3); }, "ab", 1, 0, 3},
        {"clear empties the text", [](kit_editor* e) {
             insert(e, "abc\ndef");
             kit_editor_clear(e);
             return kit_editor_lines(e);
         },
         "", 1, 0, 0},
        {"a negative count inserts nothing", [](kit_editor* e) { return kit_editor_insert(e, "abc", -1); }, "", 0,
         0, 0},
    };
    kit_pc k(color_text);
    std::vector<std::string> texts;
    std::vector<int> results, cursor_rows, cursor_cols;
    k.run([&] {
        kit_editor* e = nullptr;
        editor_window(&e);
        for (const row& r : rows) {
            kit_editor_clear(e);
            results.push_back(r.ops(e));
            int cr = -1, cc = -1;
            kit_editor_cursor(e, &cr, &cc);
            cursor_rows.push_back(cr);
            cursor_cols.push_back(cc);
            texts.push_back(written(e));
        }
    });
    ASSERT_EQ(texts.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(texts[i], rows[i].text) << rows[i].what;
        EXPECT_EQ(results[i], rows[i].result) << rows[i].what;
        EXPECT_EQ(cursor_rows[i], rows[i].cursor_row) << rows[i].what;
        EXPECT_EQ(cursor_cols[i], rows[i].cursor_col) << rows[i].what;
    }
}

// Ten lines in a field of four: the end shows the last four, pages move view and
// cursor together and stop at the ends, and a long line scrolls sideways.
TEST(kit_editor, the_view_follows_the_cursor_by_line_page_and_column) {
    struct step {
        const char* what;
        void (*op)(kit_editor*);
        int top, cursor_row;
        const char* first_shown;  // the field's first row on the screen
    };
    const step steps[] = {
        {"end", kit_editor_end, 6, 9, "line 6"},
        {"up inside the view", [](kit_editor* e) { kit_editor_move(e, -3, 0); }, 6, 6, "line 6"},
        {"up past its top", [](kit_editor* e) { kit_editor_move(e, -1, 0); }, 5, 5, "line 5"},
        {"page up", kit_editor_page_up, 1, 1, "line 1"},
        {"page up at the start", kit_editor_page_up, 0, 0, "line 0"},
        {"page down", kit_editor_page_down, 4, 4, "line 4"},
        {"page down", kit_editor_page_down, 6, 8, "line 6"},
        {"page down at the end", kit_editor_page_down, 6, 9, "line 6"},
        {"start", kit_editor_start, 0, 0, "line 0"},
        {"down to the bottom row", [](kit_editor* e) { kit_editor_move(e, 3, 0); }, 0, 3, "line 0"},
        {"down past it", [](kit_editor* e) { kit_editor_move(e, 1, 0); }, 1, 4, "line 1"},
    };
    kit_pc k(color_text);
    std::vector<int> tops, cursor_rows;
    std::vector<std::string> shown;
    std::string wide, after_clear;
    int left = -1;
    uint16_t cursor_cell = 0, plain_cell = 0;
    k.run([&] {
        kit_editor* e = nullptr;
        kit_window* w = editor_window(&e);
        kit_window_paint(w, KIT_PAINT_ALL);
        for (int i = 0; i < 10; ++i) insert(e, "line " + std::to_string(i) + (i < 9 ? "\n" : ""));
        kit_editor_start(e);
        for (const step& s : steps) {
            s.op(e);
            int top = -1;
            kit_editor_view(e, &top, nullptr);
            tops.push_back(top);
            int r = -1;
            kit_editor_cursor(e, &r, nullptr);
            cursor_rows.push_back(r);
            shown.push_back(field_row(0));
        }
        // The cursor (row 4 in view at line 1, so field row 3) shows in the cursor colour.
        cursor_cell = crt::peek(0xB800, uint16_t(((3 + 3) * 80 + 6) * 2));
        plain_cell = crt::peek(0xB800, uint16_t(((3 + 3) * 80 + 7) * 2));
        kit_editor_end(e);
        insert(e, "\n0123456789ABCDE");
        kit_editor_view(e, nullptr, &left);
        wide = field_row(3);
        kit_editor_clear(e);
        for (int r = 0; r < 4; ++r) after_clear += field_row(r);
    });
    ASSERT_EQ(tops.size(), std::size(steps));
    for (size_t i = 0; i < std::size(steps); ++i) {
        EXPECT_EQ(tops[i], steps[i].top) << steps[i].what;
        EXPECT_EQ(cursor_rows[i], steps[i].cursor_row) << steps[i].what;
        EXPECT_EQ(shown[i], std::string(steps[i].first_shown) + "    ") << steps[i].what;
    }
    EXPECT_EQ(cursor_cell, 0x70 << 8 | 'l');
    EXPECT_EQ(plain_cell, 0x07 << 8 | 'i');
    EXPECT_EQ(left, 6);  // the cursor past 'E' in the last of ten columns
    EXPECT_EQ(wide, "6789ABCDE ");
    EXPECT_EQ(after_clear, std::string(40, ' '));
}

// The field's four rows of ten, read from colour text memory.
std::string field_rows() {
    std::string s;
    for (int r = 0; r < 4; ++r) s += field_row(r) + "|";
    return s;
}

// Cells of the field in the cursor's colour.
int cursor_cells() {
    int n = 0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 10; ++c) n += (crt::peek(0xB800, uint16_t(((3 + r) * 80 + 6 + c) * 2)) >> 8) == 0x70;
    return n;
}

// With wrapping a line wider than the field goes on in the rows below: the
// rows are what moves and pages count, the view never moves sideways, and the
// text keeps its lines.
TEST(kit_editor, a_wrapped_line_goes_on_in_the_rows_below_and_the_text_keeps_it_whole) {
    struct step {
        const char* what;
        void (*op)(kit_editor*);
        int cursor_row, cursor_col;
        const char* shown;
    };
    // Rows: "short", the 25 characters in three, the ten that fill a row, "end".
    const step steps[] = {
        {"end", kit_editor_end, 3, 3, "KLMNOPQRST|UVWXY     |0123456789|end       |"},
        {"up a row", [](kit_editor* e) { kit_editor_move(e, -1, 0); }, 2, 3, "KLMNOPQRST|UVWXY     |0123456789|end       |"},
        {"up into the last piece", [](kit_editor* e) { kit_editor_move(e, -1, 0); }, 1, 23,
         "KLMNOPQRST|UVWXY     |0123456789|end       |"},
        {"up a piece", [](kit_editor* e) { kit_editor_move(e, -1, 0); }, 1, 13,
         "KLMNOPQRST|UVWXY     |0123456789|end       |"},
        {"up past the top row", [](kit_editor* e) { kit_editor_move(e, -1, 0); }, 1, 3,
         "ABCDEFGHIJ|KLMNOPQRST|UVWXY     |0123456789|"},
        {"page up", kit_editor_page_up, 0, 3, "short     |ABCDEFGHIJ|KLMNOPQRST|UVWXY     |"},
        {"page down", kit_editor_page_down, 2, 3, "KLMNOPQRST|UVWXY     |0123456789|end       |"},
        {"right along the line", [](kit_editor* e) { kit_editor_move(e, 0, 7); }, 2, 10,
         "KLMNOPQRST|UVWXY     |0123456789|end       |"},
        {"start", kit_editor_start, 0, 0, "short     |ABCDEFGHIJ|KLMNOPQRST|UVWXY     |"},
    };
    kit_pc k(color_text);
    std::vector<int> rows, cols, lefts;
    std::vector<std::string> shown;
    std::string text, full_row;
    uint16_t full_cursor = 0;
    k.run([&] {
        kit_editor* e = nullptr;
        kit_window* w = editor_window(&e);
        kit_editor_set_wrap(e, 1);
        kit_window_paint(w, KIT_PAINT_ALL);
        insert(e, "short\nABCDEFGHIJKLMNOPQRSTUVWXY\n0123456789\nend");
        for (const step& s : steps) {
            s.op(e);
            int r = -1, c = -1, left = -1;
            kit_editor_cursor(e, &r, &c);
            kit_editor_view(e, nullptr, &left);
            rows.push_back(r);
            cols.push_back(c);
            lefts.push_back(left);
            shown.push_back(field_rows());
        }
        text = written(e);
        // The cursor past a line that fills its row stays in the row's last cell.
        kit_editor_clear(e);
        insert(e, "0123456789");
        full_row = field_rows();
        full_cursor = crt::peek(0xB800, uint16_t((3 * 80 + 6 + 9) * 2));
    });
    ASSERT_EQ(rows.size(), std::size(steps));
    for (size_t i = 0; i < std::size(steps); ++i) {
        EXPECT_EQ(rows[i], steps[i].cursor_row) << steps[i].what;
        EXPECT_EQ(cols[i], steps[i].cursor_col) << steps[i].what;
        EXPECT_EQ(lefts[i], 0) << steps[i].what;
        EXPECT_EQ(shown[i], steps[i].shown) << steps[i].what;
    }
    EXPECT_EQ(text, "short\nABCDEFGHIJKLMNOPQRSTUVWXY\n0123456789\nend");
    EXPECT_EQ(full_row, "0123456789|          |          |          |");
    EXPECT_EQ(full_cursor, 0x70 << 8 | '9');
}

// A view-only field shows no cursor: the moves scroll the view, a line at a
// time and a column at a time, and the end shows the last lines from column 0
// however long they are.
TEST(kit_editor, a_view_only_field_scrolls_by_line_and_column_and_opens_its_end_at_column_0) {
    struct step {
        const char* what;
        void (*op)(kit_editor*);
        int top, left;
        const char* shown;
    };
    // Ten lines "line 0" ... "line 9", then one of 3000 characters: 11 lines.
    const char* const far_right = "          |          |          |.........!|";
    const step steps[] = {
        {"end", kit_editor_end, 7, 0, "line 7    |line 8    |line 9    |..........|"},
        {"down at the end", [](kit_editor* e) { kit_editor_move(e, 1, 0); }, 7, 0,
         "line 7    |line 8    |line 9    |..........|"},
        {"up", [](kit_editor* e) { kit_editor_move(e, -1, 0); }, 6, 0, "line 6    |line 7    |line 8    |line 9    |"},
        {"up", [](kit_editor* e) { kit_editor_move(e, -1, 0); }, 5, 0, "line 5    |line 6    |line 7    |line 8    |"},
        {"right", [](kit_editor* e) { kit_editor_move(e, 0, 1); }, 5, 1, "ine 5     |ine 6     |ine 7     |ine 8     |"},
        {"left past column 0", [](kit_editor* e) { kit_editor_move(e, 0, -5); }, 5, 0,
         "line 5    |line 6    |line 7    |line 8    |"},
        {"right as far as the longest line", [](kit_editor* e) { kit_editor_move(e, 0, 5000); }, 5, 2990,
         "          |          |          |          |"},
        {"page up", kit_editor_page_up, 1, 2990, "          |          |          |          |"},
        {"page up at the start", kit_editor_page_up, 0, 2990, "          |          |          |          |"},
        {"page down", kit_editor_page_down, 4, 2990, "          |          |          |          |"},
        {"page down", kit_editor_page_down, 7, 2990, far_right},
        {"start", kit_editor_start, 0, 0, "line 0    |line 1    |line 2    |line 3    |"},
        {"down", [](kit_editor* e) { kit_editor_move(e, 1, 0); }, 1, 0, "line 1    |line 2    |line 3    |line 4    |"},
    };
    kit_pc k(color_text);
    std::vector<int> tops, lefts, cursors;
    std::vector<std::string> shown;
    std::string after_insert;
    k.run([&] {
        kit_editor* e = nullptr;
        kit_window* w = editor_window(&e);
        kit_editor_set_view_only(e, 1);
        kit_window_paint(w, KIT_PAINT_ALL);
        for (int i = 0; i < 10; ++i) insert(e, "line " + std::to_string(i) + "\n");
        insert(e, std::string(2999, '.') + "!");
        kit_editor_start(e);
        for (const step& s : steps) {
            s.op(e);
            int top = -1, left = -1;
            kit_editor_view(e, &top, &left);
            tops.push_back(top);
            lefts.push_back(left);
            cursors.push_back(cursor_cells());
            shown.push_back(field_rows());
        }
        // Text that comes in leaves the view where it is.
        kit_editor_end(e);
        insert(e, "\nmore");
        after_insert = field_rows();
    });
    ASSERT_EQ(tops.size(), std::size(steps));
    for (size_t i = 0; i < std::size(steps); ++i) {
        EXPECT_EQ(tops[i], steps[i].top) << steps[i].what;
        EXPECT_EQ(lefts[i], steps[i].left) << steps[i].what;
        EXPECT_EQ(cursors[i], 0) << steps[i].what;
        EXPECT_EQ(shown[i], steps[i].shown) << steps[i].what;
    }
    EXPECT_EQ(after_insert, "line 7    |line 8    |line 9    |..........|");
}

TEST(kit_editor, a_whole_file_loads_after_the_text_and_the_text_writes_out) {
    // 2500 bytes of text-mode lines, one of them across the first 1000-byte piece.
    std::string file, expected = "kept\n";
    for (int i = 0; file.size() < 2500; ++i) {
        std::string line = "record " + std::to_string(i) + std::string(size_t(i % 40), '.');
        file += line + "\r\n";
        expected += line + "\n";
    }
    kit_pc k(color_text);
    k.t.write_file("LOG.TXT", file);
    long loaded = -1, count = -1, refused = 0;
    std::string text, printed;
    int cursor_row = -1, lines = -1;
    k.run([&] {
        kit_editor* e = nullptr;
        editor_window(&e);
        insert(e, "kept\n");
        crt::FILE* f = crt::fopen("C:\\LOG.TXT", "r");
        loaded = kit_editor_load(e, f);
        crt::fclose(f);
        kit_editor_cursor(e, &cursor_row, nullptr);
        lines = kit_editor_lines(e);
        text = written(e, &count);
        // A text stream writes CR LF; a stream that cannot write is an error.
        f = crt::fopen("C:\\OUT2.TXT", "w");
        kit_editor_write(e, f);
        crt::fclose(f);
        f = crt::fopen("C:\\LOG.TXT", "r");
        refused = kit_editor_write(e, f);
        crt::fclose(f);
    });
    EXPECT_EQ(loaded, long(expected.size() - 5));
    EXPECT_EQ(text, expected);
    EXPECT_EQ(count, long(expected.size()));
    EXPECT_EQ(cursor_row, 1);  // where it was before the load
    EXPECT_EQ(lines, int(std::count(expected.begin(), expected.end(), '\n')) + 1);
    EXPECT_EQ(k.t.read_file("OUT2.TXT"), "kept\r\n" + file);
    EXPECT_EQ(refused, -1);
}

// The session's way: a hook inserts what arrives while the window runs, the
// editor's key function takes what it wants, the kit's cursor keys and Esc the rest.
TEST(kit_editor, in_a_running_window_keys_reach_the_key_function_then_the_kit) {
    kit_pc k;  // EGA graphics
    k.t.write_file("S.SCR",
                   "CSVER 3.2\n"
                   "screen on_line_screen\n"
                   "window 3 5 4 10\n"
                   "border bd_box\n"
                   "editor 0 0 4 10\n"
                   "end\n"
                   "screen bad\n"
                   "window 3 5 4 10\n"
                   "editor 0 0 4\n"
                   "end\n");
    std::vector<uint16_t> seen;
    std::string screen;
    int code = -99, top = -1, row = -1;
    bool bad = true;
    std::string text;
    k.run(
        [&] {
            kit_enable_screen_files();
            kit_screen_file* f = kit_screen_file_open("C:\\S.SCR", "CSVER 3.2");
            ASSERT_NE(f, nullptr);
            kit_window* w = kit_screen_load(f, "on_line_screen");
            bad = kit_screen_load(f, "bad") != nullptr;
            kit_screen_file_close(f);
            ASSERT_NE(w, nullptr);
            kit_editor* e = kit_editor_of(w, 0);
            ASSERT_NE(e, nullptr);
            for (int i = 0; i < 6; ++i) insert(e, "old " + std::to_string(i) + "\n");
            kit_editor_set_key_function(e, [&](kit_editor* ed, uint16_t key) {
                seen.push_back(key);
                if (key == 0x011B || key == 0x4800 || key == 0x8400) return 0;  // to the kit
                kit_editor_end(ed);
                char ch = char(key & 0xFF);
                kit_editor_insert(ed, &ch, 1);
                return 1;
            });
            const char* arriving = "UPS>";
            int at = 0;  // the kit calls copies of the hook
            kit_set_key_wait_hook([&](int hook_code) -> uint16_t {
                if ((hook_code == KIT_HOOK_WAIT_FIRST || hook_code == KIT_HOOK_WAIT) && arriving[at]) {
                    kit_editor_end(e);
                    kit_editor_insert(e, arriving + at++, 1);
                }
                return KIT_NO_KEY;
            });
            kit_window_paint(w, KIT_PAINT_ALL);
            code = kit_window_run(w);
            kit_set_key_wait_hook(nullptr);
            screen = k.screen();
            kit_editor_view(e, &top, nullptr);
            kit_editor_cursor(e, &row, nullptr);
            text = written(e);
        },
        "wait 1s\ntype \"ab\"\nwait 1s\nkey 0x4800\nkey 0x4800\nkey 0x8400\nkey 0x4800\nkey esc\nwait 1s\n");
    EXPECT_FALSE(bad);
    EXPECT_EQ(code, KIT_ESCAPED);
    EXPECT_EQ(text, "old 0\nold 1\nold 2\nold 3\nold 4\nold 5\nUPS>ab");
    EXPECT_EQ(seen, (std::vector<uint16_t>{0x1E61, 0x3062, 0x4800, 0x4800, 0x8400, 0x4800, 0x011B}));
    EXPECT_EQ(top, 0);  // the start, and Up stops there
    EXPECT_EQ(row, 0);
    EXPECT_NE(screen.find("│old 0     │"), std::string::npos) << screen;
    EXPECT_NE(screen.find("│old 3     │"), std::string::npos) << screen;
}

}  // namespace
}  // namespace pc::testing
