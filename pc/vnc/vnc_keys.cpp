#include "pc/vnc/vnc_keys.h"

#include <rfb/keysym.h>

#include "pc/bios/key_codes.h"
#include "pc/bios/keys.h"
#include "pc/front/cp437.h"

namespace pc {

namespace {

struct special_key {
    uint32_t keysym;
    pc_key pc;
};
// The keypad's keys without Num Lock come as their own keysyms (KP_Up ...).
constexpr special_key special_keys[] = {
    {XK_Up, pc_key::up},          {XK_KP_Up, pc_key::up},          {XK_Down, pc_key::down},
    {XK_KP_Down, pc_key::down},   {XK_Left, pc_key::left},         {XK_KP_Left, pc_key::left},
    {XK_Right, pc_key::right},    {XK_KP_Right, pc_key::right},    {XK_Home, pc_key::home},
    {XK_KP_Home, pc_key::home},   {XK_End, pc_key::end},           {XK_KP_End, pc_key::end},
    {XK_Insert, pc_key::ins},     {XK_KP_Insert, pc_key::ins},     {XK_Delete, pc_key::del},
    {XK_KP_Delete, pc_key::del},  {XK_Page_Up, pc_key::page_up},   {XK_KP_Page_Up, pc_key::page_up},
    {XK_Page_Down, pc_key::page_down}, {XK_KP_Page_Down, pc_key::page_down},
    {XK_F1, pc_key::f1},   {XK_F2, pc_key::f2},   {XK_F3, pc_key::f3},   {XK_F4, pc_key::f4},
    {XK_F5, pc_key::f5},   {XK_F6, pc_key::f6},   {XK_F7, pc_key::f7},   {XK_F8, pc_key::f8},
    {XK_F9, pc_key::f9},   {XK_F10, pc_key::f10}, {XK_F11, pc_key::f11}, {XK_F12, pc_key::f12},
    {XK_Return, pc_key::enter},   {XK_KP_Enter, pc_key::enter},    {XK_Escape, pc_key::esc},
    {XK_Tab, pc_key::tab},        {XK_KP_Tab, pc_key::tab},        {XK_BackSpace, pc_key::backspace},
};

// The keypad with Num Lock types what its keys show.
struct keypad_char {
    uint32_t keysym;
    char c;
};
constexpr keypad_char keypad_chars[] = {
    {XK_KP_Space, ' '},   {XK_KP_Equal, '='},  {XK_KP_Multiply, '*'}, {XK_KP_Add, '+'},
    {XK_KP_Separator, ','}, {XK_KP_Subtract, '-'}, {XK_KP_Decimal, '.'}, {XK_KP_Divide, '/'},
};

// The bit of a modifier key in its mask: left 1, right 2; 0 for other keys.
uint8_t side(uint32_t keysym, uint32_t left, uint32_t right) {
    return keysym == left ? 1 : keysym == right ? 2 : 0;
}

// The code point a keysym types: Latin-1 keysyms are their own, Unicode ones carry it.
char32_t code_point(uint32_t keysym) {
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) return keysym;
    if ((keysym & 0xFF000000) == 0x01000000) return keysym & 0x00FFFFFF;
    if (keysym == XK_EuroSign) return 0x20AC;
    return 0;
}

}  // namespace

bool vnc_keyboard::key(bool down, uint32_t keysym, uint16_t& word) {
    auto hold = [down](uint8_t& mask, uint8_t bit) { mask = uint8_t(down ? mask | bit : mask & ~bit); };
    // Meta is how some viewers send Alt; AltGr (Level 3, Mode switch) only composes
    // characters, which arrive as their own keysyms.
    uint8_t* modifier = nullptr;
    uint8_t bit = 0;
    if ((bit = side(keysym, XK_Shift_L, XK_Shift_R))) modifier = &shift_;
    else if ((bit = side(keysym, XK_Control_L, XK_Control_R))) modifier = &ctrl_;
    else if ((bit = side(keysym, XK_Alt_L, XK_Alt_R) | side(keysym, XK_Meta_L, XK_Meta_R))) modifier = &alt_;
    if (modifier) {
        hold(*modifier, bit);
        return false;
    }
    if (!down) return false;

    key_modifiers held{shift_ != 0, ctrl_ != 0, alt_ != 0};
    if ((keysym == XK_Pause || keysym == XK_Break) && held.ctrl) {
        word = key_codes::ctrl_break;
        return true;
    }
    if (keysym == XK_ISO_Left_Tab) {  // Shift-Tab, as X names it
        word = key_word(pc_key::tab, {true, held.ctrl, held.alt});
        return true;
    }
    for (const special_key& s : special_keys)
        if (s.keysym == keysym) {
            word = key_word(s.pc, held);
            return true;
        }
    char32_t cp = 0;
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) cp = U'0' + (keysym - XK_KP_0);
    for (const keypad_char& k : keypad_chars)
        if (k.keysym == keysym) cp = char32_t(k.c);
    if (!cp) cp = code_point(keysym);
    if (!cp) return false;
    // Ctrl or Alt with a character key: the word the PC keyboard gives for it.
    if (held.ctrl || held.alt) {
        if (cp < 0x20 || cp >= 0x7F) return false;
        word = held.ctrl ? ctrl_key_for_char(uint8_t(cp)) : alt_key_for_char(uint8_t(cp));
        return word != 0;
    }
    if (cp < 0x7F) {
        word = key_for_text(uint8_t(cp));
        return true;
    }
    uint8_t ch = unicode_to_cp437(cp);
    if (!ch) return false;
    word = key_for_text(ch);
    return true;
}

}  // namespace pc
