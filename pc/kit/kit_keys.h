#pragma once
// Keys and the mouse as the kit hands them out. A key word has the scan code in
// its high byte and the character in its low byte, as the BIOS gives it (the
// BIOS's words are named in pc/bios/key_codes.h). The kit's own words are the
// ones below, 4600h-460Bh: programs use their names.
#include <cstdint>
#include <functional>

// What a key-wait hook returns when it has no key to give.
constexpr uint16_t KIT_NO_KEY = 0x4600;
// Acts on the field under the form's cursor as a left click on it does.
constexpr uint16_t KIT_SELECT = 0x4605;
// Mouse events while a window runs, delivered as keys (a left click on a field is KIT_SELECT).
constexpr uint16_t KIT_MOUSE_LEFT_ELSEWHERE = 0x4604;  // left press on no field
constexpr uint16_t KIT_MOUSE_LEFT_UP = 0x4606;
constexpr uint16_t KIT_MOUSE_RIGHT_DOWN = 0x4607;
constexpr uint16_t KIT_MOUSE_RIGHT_UP = 0x4608;
constexpr uint16_t KIT_MOUSE_MIDDLE_DOWN = 0x4609;
constexpr uint16_t KIT_MOUSE_MIDDLE_UP = 0x460A;
constexpr uint16_t KIT_MOUSE_MOVED = 0x460B;

// 1 when a read would return at once (a pushed-back key or one in the BIOS buffer).
int kit_key_waiting(void);
// Waits for a key: a pushed-back key first, then the keyboard, while the key-wait
// hook (if any) is called with 0 on the first round of the wait and 1 after; a
// hook's key other than KIT_NO_KEY ends the wait.
uint16_t kit_read_key(void);
// The next read returns `key`; one key is kept, a second push replaces it.
void kit_push_key(uint16_t key);

// Hook codes.
enum { KIT_HOOK_WAIT_FIRST = 0, KIT_HOOK_WAIT = 1, KIT_HOOK_START = 2, KIT_HOOK_STOP = 3 };
using kit_key_wait_hook = std::function<uint16_t(int code)>;
// Installs `hook` (called with 2 at once); an empty hook removes the one there
// (called with 3). Installing over a hook removes that one first.
void kit_set_key_wait_hook(kit_key_wait_hook hook);

// The mouse event record: pointer and the event bits of the driver's handler
// (02h/04h left pressed/released, 08h/10h right, 20h/40h middle) gathered since
// the program last cleared them by storing KIT_MOUSE_CLEARED.
constexpr uint16_t KIT_MOUSE_LEFT_PRESSED = 0x02, KIT_MOUSE_LEFT_RELEASED = 0x04;
constexpr uint16_t KIT_MOUSE_RIGHT_PRESSED = 0x08, KIT_MOUSE_RIGHT_RELEASED = 0x10;
constexpr uint16_t KIT_MOUSE_MIDDLE_PRESSED = 0x20, KIT_MOUSE_MIDDLE_RELEASED = 0x40;
// Any event of one button.
constexpr uint16_t KIT_MOUSE_LEFT_EVENTS = KIT_MOUSE_LEFT_PRESSED | KIT_MOUSE_LEFT_RELEASED;
constexpr uint16_t KIT_MOUSE_RIGHT_EVENTS = KIT_MOUSE_RIGHT_PRESSED | KIT_MOUSE_RIGHT_RELEASED;
constexpr uint16_t KIT_MOUSE_MIDDLE_EVENTS = KIT_MOUSE_MIDDLE_PRESSED | KIT_MOUSE_MIDDLE_RELEASED;
constexpr uint16_t KIT_MOUSE_CLEARED = 0xF000;
struct kit_mouse_event {
    int16_t x = 0, y = 0;
    uint16_t event = KIT_MOUSE_CLEARED;
};
// Switches the kit's mouse support on (1: the driver is reset and reports to the
// kit) or off (0: the driver is reset). 0 when there is no mouse driver.
int kit_mouse_support(int on);
// The record, its pointer refreshed from the driver.
kit_mouse_event* kit_mouse_refresh(void);
