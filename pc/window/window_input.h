#pragma once
// What the window's keys and pointer mean to the PC: BIOS key words (the words the
// terminal frontend and scenarios use for the same keys) and screen pixels. Pure,
// so it is tested without a display.
#include <cstdint>
#include <vector>

namespace pc {

// The key word for a key pressed in the window, from SDL's key code and modifier
// state. False when the key types a character that arrives as text instead, or
// means nothing to the PC.
bool window_key_word(int32_t sdl_keycode, uint16_t sdl_modifiers, uint16_t& word);
// Whether text input typed with these modifiers is left to window_key_word
// (Ctrl and Alt combinations are keys, not text).
bool window_text_is_key(uint16_t sdl_modifiers);
// The key words that type UTF-8 text; characters code page 437 lacks are dropped.
void window_text_keys(const char* utf8, std::vector<uint16_t>& out);

// Where the picture lies in a window of w x h: the largest centred rectangle of
// the monitor's 4:3 shape.
struct picture_rect {
    int x = 0, y = 0, w = 0, h = 0;
};
picture_rect fit_picture(int w, int h);
// A window point as pointer pixels of the 640 x 350 screen (text cells 8 x 14),
// held to the screen's edges when the point lies beside the picture.
void window_to_screen(const picture_rect& r, int wx, int wy, int& sx, int& sy);

}  // namespace pc
