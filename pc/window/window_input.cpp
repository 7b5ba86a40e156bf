/*
 * Turns SDL key presses and typed text into BIOS key words, and window positions into mouse
 * coordinates. A key press goes through window_key_word, which takes the special keys and the Ctrl
 * and Alt combinations; plain characters are refused there and come back as text through
 * window_text_keys. fit_picture places the 4:3 picture in the window, and window_to_screen needs
 * that same rectangle to undo the placement for the pointer.
 */
#include "pc/window/window_input.h"

#include <SDL2/SDL_keyboard.h>

#include <algorithm>

#include "pc/bios/key_codes.h"
#include "pc/bios/keys.h"
#include "pc/front/cp437.h"

namespace pc {

namespace {

struct sdl_key {
    int32_t key;
    pc_key pc;
};
constexpr sdl_key special_keys[] = {
    {SDLK_UP, pc_key::up},               {SDLK_DOWN, pc_key::down},           {SDLK_LEFT, pc_key::left},
    {SDLK_RIGHT, pc_key::right},         {SDLK_HOME, pc_key::home},           {SDLK_END, pc_key::end},
    {SDLK_INSERT, pc_key::ins},          {SDLK_DELETE, pc_key::del},          {SDLK_PAGEUP, pc_key::page_up},
    {SDLK_PAGEDOWN, pc_key::page_down},  {SDLK_F1, pc_key::f1},               {SDLK_F2, pc_key::f2},
    {SDLK_F3, pc_key::f3},               {SDLK_F4, pc_key::f4},               {SDLK_F5, pc_key::f5},
    {SDLK_F6, pc_key::f6},               {SDLK_F7, pc_key::f7},               {SDLK_F8, pc_key::f8},
    {SDLK_F9, pc_key::f9},               {SDLK_F10, pc_key::f10},             {SDLK_F11, pc_key::f11},
    {SDLK_F12, pc_key::f12},             {SDLK_RETURN, pc_key::enter},        {SDLK_KP_ENTER, pc_key::enter},
    {SDLK_ESCAPE, pc_key::esc},          {SDLK_TAB, pc_key::tab},             {SDLK_BACKSPACE, pc_key::backspace},
};

// The keypad without Num Lock moves the cursor; with it, it types digits as text.
struct keypad_key {
    int32_t key, same_as;
};
constexpr keypad_key keypad[] = {
    {SDLK_KP_8, SDLK_UP},   {SDLK_KP_2, SDLK_DOWN},     {SDLK_KP_4, SDLK_LEFT},     {SDLK_KP_6, SDLK_RIGHT},
    {SDLK_KP_7, SDLK_HOME}, {SDLK_KP_1, SDLK_END},      {SDLK_KP_9, SDLK_PAGEUP},   {SDLK_KP_3, SDLK_PAGEDOWN},
    {SDLK_KP_0, SDLK_INSERT}, {SDLK_KP_PERIOD, SDLK_DELETE},
};

// KMOD_MODE is AltGr, which composes characters on many layouts: with it, Alt doesn't count, so
// the result can arrive as text.
bool alt_held(uint16_t mods) { return (mods & KMOD_ALT) && !(mods & KMOD_MODE); }
bool ctrl_held(uint16_t mods) { return mods & KMOD_CTRL; }

}  // namespace

bool window_key_word(int32_t key, uint16_t mods, uint16_t& word) {
    // Must come before the table search: without Num Lock, SDLK_KP_8 becomes SDLK_UP and is then
    // found in special_keys.
    if (!(mods & KMOD_NUM))
        for (const keypad_key& k : keypad)
            if (k.key == key) key = k.same_as;
    if (key == SDLK_PAUSE && ctrl_held(mods)) {
        word = key_codes::ctrl_break;
        return true;
    }
    for (const sdl_key& s : special_keys) {
        if (s.key != key) continue;
        word = pc::key_word(s.pc, {bool(mods & KMOD_SHIFT), ctrl_held(mods), alt_held(mods)});
        return true;
    }
    // False leaves a plain character to the text event, which carries the layout's result.
    if (!ctrl_held(mods) && !alt_held(mods)) return false;
    // Ctrl or Alt with a character key: the word the PC keyboard gives for it.
    if (key < 0x20 || key >= 0x7F) return false;
    // Alt wins when both are held; a word of 0 means the combination gives no key.
    word = alt_held(mods) ? alt_key_for_char(uint8_t(key)) : ctrl_key_for_char(uint8_t(key));
    return word != 0;
}

// The same test as in window_key_word, so that one press doesn't give both a key word and a text
// word.
bool window_text_is_key(uint16_t mods) { return ctrl_held(mods) || alt_held(mods); }

void window_text_keys(const char* utf8, std::vector<uint16_t>& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        char32_t cp = *p;
        int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
        // Keeps the lead byte's payload bits: C3 A9 gives 3, then 3 << 6 | 0x29 = E9.
        if (extra) cp &= 0x3F >> extra;
        ++p;
        // A sequence cut short stops at the terminating null, which is no continuation byte.
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p) cp = cp << 6 | (*p & 0x3F);
        if (cp >= 0x20 && cp < 0x7F)
            out.push_back(key_for_text(uint8_t(cp)));
        else if (uint8_t ch = unicode_to_cp437(cp))
            out.push_back(key_for_text(ch));
    }
}

picture_rect fit_picture(int w, int h) {
    picture_rect r;
    if (w <= 0 || h <= 0) return r;
    // Whichever side is short for 4:3 decides; the other gets black bars.
    if (int64_t(w) * 3 <= int64_t(h) * 4) {
        r.w = w;
        r.h = w * 3 / 4;
    } else {
        // A 1000x600 window gets an 800x600 picture at x = 100.
        r.h = h;
        r.w = h * 4 / 3;
    }
    r.x = (w - r.w) / 2;
    r.y = (h - r.h) / 2;
    return r;
}

void window_to_screen(const picture_rect& r, int wx, int wy, int& sx, int& sy) {
    constexpr int screen_w = 640, screen_h = 350;
    if (r.w <= 0 || r.h <= 0) {
        sx = sy = 0;
        return;
    }
    // Widened before multiplying, to avoid overflow. With that picture, wx = 500 gives 400 * 640 /
    // 800 = 320; a pointer over the bars is held at the nearest edge.
    sx = std::clamp(int(int64_t(wx - r.x) * screen_w / r.w), 0, screen_w - 1);
    sy = std::clamp(int(int64_t(wy - r.y) * screen_h / r.h), 0, screen_h - 1);
}

}  // namespace pc
