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
