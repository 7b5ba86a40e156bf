#include "pc/window/window_input.h"

#include <SDL2/SDL_keyboard.h>

#include <algorithm>
#include <string>

#include "pc/bios/keys.h"
#include "pc/front/cp437.h"

namespace pc {

namespace {

struct special_words {
    int32_t key;
    uint16_t plain, shift, ctrl, alt;
};
constexpr special_words specials[] = {
    {SDLK_UP, 0x4800, 0x4800, 0x8D00, 0x9800},       {SDLK_DOWN, 0x5000, 0x5000, 0x9100, 0xA000},
    {SDLK_LEFT, 0x4B00, 0x4B00, 0x7300, 0x9B00},     {SDLK_RIGHT, 0x4D00, 0x4D00, 0x7400, 0x9D00},
    {SDLK_HOME, 0x4700, 0x4700, 0x7700, 0x9700},     {SDLK_END, 0x4F00, 0x4F00, 0x7500, 0x9F00},
    {SDLK_INSERT, 0x5200, 0x5200, 0x9200, 0xA200},   {SDLK_DELETE, 0x5300, 0x5300, 0x9300, 0xA300},
    {SDLK_PAGEUP, 0x4900, 0x4900, 0x8400, 0x9900},   {SDLK_PAGEDOWN, 0x5100, 0x5100, 0x7600, 0xA100},
    {SDLK_F1, 0x3B00, 0x5400, 0x5E00, 0x6800},       {SDLK_F2, 0x3C00, 0x5500, 0x5F00, 0x6900},
    {SDLK_F3, 0x3D00, 0x5600, 0x6000, 0x6A00},       {SDLK_F4, 0x3E00, 0x5700, 0x6100, 0x6B00},
    {SDLK_F5, 0x3F00, 0x5800, 0x6200, 0x6C00},       {SDLK_F6, 0x4000, 0x5900, 0x6300, 0x6D00},
    {SDLK_F7, 0x4100, 0x5A00, 0x6400, 0x6E00},       {SDLK_F8, 0x4200, 0x5B00, 0x6500, 0x6F00},
    {SDLK_F9, 0x4300, 0x5C00, 0x6600, 0x7000},       {SDLK_F10, 0x4400, 0x5D00, 0x6700, 0x7100},
    {SDLK_F11, 0x8500, 0x8700, 0x8900, 0x8B00},      {SDLK_F12, 0x8600, 0x8800, 0x8A00, 0x8C00},
    {SDLK_RETURN, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},   {SDLK_KP_ENTER, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {SDLK_ESCAPE, 0x011B, 0x011B, 0x011B, 0x0100},   {SDLK_TAB, 0x0F09, 0x0F00, 0x9400, 0xA500},
    {SDLK_BACKSPACE, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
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

bool alt_held(uint16_t mods) { return (mods & KMOD_ALT) && !(mods & KMOD_MODE); }
bool ctrl_held(uint16_t mods) { return mods & KMOD_CTRL; }

uint16_t named(const std::string& name) {
    uint16_t w = 0;
    return key_for_name(name, w) ? w : 0;
}

// Ctrl or Alt with a character key: the word the PC keyboard gives for it.
uint16_t combination(int32_t key, uint16_t mods) {
    if (key < 0x20 || key >= 0x7F) return 0;
    char c = char(key);
    bool letter = c >= 'a' && c <= 'z', digit = c >= '0' && c <= '9';
    if (alt_held(mods)) {
        if (letter || digit) return named(std::string("alt-") + c);
        if (c == '-') return 0x8200;
        if (c == '=') return 0x8300;
        // Other keys with Alt give their scan code alone.
        return uint16_t(key_for_char(uint8_t(c)) & 0xFF00);
    }
    if (letter) return named(std::string("ctrl-") + c);
    switch (c) {
    case '2': return key_for_char(0x00);
    case '6': return key_for_char(0x1E);
    case '-': return key_for_char(0x1F);
    case '[': return 0x1A1B;
    case ']': return key_for_char(0x1D);
    case '\\': return key_for_char(0x1C);
    default: return 0;
    }
}

}  // namespace

bool window_key_word(int32_t key, uint16_t mods, uint16_t& word) {
    if (!(mods & KMOD_NUM))
        for (const keypad_key& k : keypad)
            if (k.key == key) key = k.same_as;
    if (key == SDLK_PAUSE && ctrl_held(mods)) {
        word = key_ctrl_break;
        return true;
    }
    for (const special_words& s : specials) {
        if (s.key != key) continue;
        word = ctrl_held(mods) ? s.ctrl : alt_held(mods) ? s.alt : mods & KMOD_SHIFT ? s.shift : s.plain;
        return true;
    }
    if (!ctrl_held(mods) && !alt_held(mods)) return false;
    word = combination(key, mods);
    return word != 0;
}

bool window_text_is_key(uint16_t mods) { return ctrl_held(mods) || alt_held(mods); }

void window_text_keys(const char* utf8, std::vector<uint16_t>& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        char32_t cp = *p;
        int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
        if (extra) cp &= 0x3F >> extra;
        ++p;
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p) cp = cp << 6 | (*p & 0x3F);
        if (cp >= 0x20 && cp < 0x7F)
            out.push_back(key_for_char(uint8_t(cp)));
        else if (uint8_t ch = unicode_to_cp437(cp))
            out.push_back(key_for_char(ch));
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
    sx = std::clamp(int(int64_t(wx - r.x) * screen_w / r.w), 0, screen_w - 1);
    sy = std::clamp(int(int64_t(wy - r.y) * screen_h / r.h), 0, screen_h - 1);
}

}  // namespace pc
