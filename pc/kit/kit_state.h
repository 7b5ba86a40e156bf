#pragma once
// What the kit keeps for a run of a program. Internal to pc/kit: it may include
// every public kit header, and none of them includes it.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "pc/crt/stdio.h"
#include "pc/kit/kit_display.h"
#include "pc/kit/kit_editor.h"
#include "pc/kit/kit_form.h"
#include "pc/kit/kit_keys.h"
#include "pc/kit/kit_window.h"
#include "pc/machine/memory.h"

struct kit_field {
    kit_field_spec spec;
    std::string label;
    uint16_t* flag = nullptr;
    int16_t* number = nullptr;
    char* text = nullptr;
    int max_length = 0;
    int edit_pos = 0;  // text fields: the character the next key goes in front of
    bool entered = false;  // number fields: the cursor just came; a digit starts a new value
    bool minus_pending = false;  // number fields: a "-" typed over 0 waits for its digits
    std::shared_ptr<kit_editor> editor;  // editor fields: the text and its view
};

struct kit_label {
    int row, col;
    std::string text;
};

struct kit_window {
    const kit_border* border = nullptr;
    const kit_explode* explode = nullptr;
    const kit_mouse_class* mouse = nullptr;
    std::array<uint8_t, KIT_COLORS> colors{0x07, 0x07, 0x70, 0, 0};
    int row = 0, col = 0, rows = 1, cols = 1;
    std::vector<kit_label> labels;
    std::vector<kit_field> fields;
    int cursor = -1;
    kit_key_function key_function;
    bool shown = false;
    kit_area under;
    int format_row = 0, format_col = 0;
    bool exit_requested = false;
    int exit_code = 0;
    int help_chapter = 0;  // what F1 shows while the window runs; 0: nothing

    int edge() const { return border ? 1 : 0; }
    // The box on the screen, border included.
    int top() const { return row; }
    int left() const { return col; }
    int bottom() const { return row + rows + 2 * edge() - 1; }
    int right() const { return col + cols + 2 * edge() - 1; }
};

namespace kit_internal {

// The help system: the program's open help file and where its chapters start.
struct help_chapter {
    int number;
    std::string title;
    long offset;  // the chapter's first text line
};
struct help_state {
    crt::FILE* file = nullptr;
    int buffer_size = 0;
    std::vector<help_chapter> chapters;
    kit_window* window = nullptr;
    kit_window* own_window = nullptr;  // the kit's help window, made on first use
};

// Every attribute shows as itself until the program maps it.
constexpr std::array<uint8_t, 256> identity_map() {
    std::array<uint8_t, 256> m{};
    for (size_t a = 0; a < m.size(); ++a) m[a] = uint8_t(a);
    return m;
}

// The kit of one run: made by the run's first call into the kit, kept on the
// run (kit_display.cpp) and gone with it, so a second start of a program finds
// the kit as new and a resident program keeps its own.
struct state {
    int driver = 0;
    bool screen_files = false;
    std::array<uint8_t, 256> mono_map = identity_map();
    bool has_push = false;
    uint16_t pushed = 0;
    kit_key_wait_hook hook;
    bool mouse_on = false;
    pc::far_ptr mouse_handler{};  // given once a run: handler addresses are not freed
    kit_mouse_event mouse;
    struct click {
        uint16_t event;
        int x, y;
    };
    std::deque<click> clicks;  // button events for the running window
    std::vector<std::unique_ptr<kit_window>> windows;
    help_state help;
};

// The running program's kit.
state& current();
bool graphics();

// Graphics driver (kit_ega.cpp).
void ega_put_cell(int row, int col, uint8_t ch, uint8_t attr);
long ega_area_bytes(const kit_area& a);
void ega_save(const kit_area& a);
void ega_restore(const kit_area& a);

// The form's part of a window's run (kit_form.cpp): the cursor put on a field
// that can hold it, and a key the window's special-key function left to the kit.
void start_form(kit_window* w);
void form_key(kit_window* w, uint16_t key);
// Draws field `i` of `w` with its current value.
void draw_field(kit_window* w, int i);

// Editor fields (kit_editor.cpp): made with the field, drawn whole, and a key
// handed to the editor under the cursor (true: it took it).
std::shared_ptr<kit_editor> make_editor(kit_window* w, int field, int rows, int cols);
void draw_editor(kit_editor* e);
bool editor_key(kit_editor* e, uint16_t key);

// A key for the running window: keys as kit_read_key, and mouse events as kit
// mouse codes; a left press on a field of `w` moves its cursor there first.
uint16_t read_window_key(kit_window* w);
// Clicks made before a window runs are not meant for it.
void forget_clicks();

}  // namespace kit_internal
