#pragma once
// The terminal of the on-line session: the key-wait hook that starts and ends
// the UPS's command line and shows what it sends, and the key function of the
// text window that sends what the user types.
#include <cstdint>

#include "common/ups_types.h"
#include "link/serial_port.h"

struct kit_editor;

namespace gridward {

// The character byte of a key: its low byte, 0 for the lock keys (Caps Lock,
// Num Lock, Scroll Lock), so a key without a character sends a NUL.
uint8_t session_key_byte(uint16_t key);

// What a received byte becomes in the window: itself for printable text, line
// feed and backspace; NUL for other control characters and bytes from 80h up.
uint8_t session_shown_byte(uint8_t received);

// The key-wait hook for `code` (start 2, waiting 0 and 1, stop 3): a key, or
// the kit's no-key code. Start and stop open and close the UPS's command line
// as its type wants.
uint16_t session_hook(serial_port& port, kit_editor* text, const ups_type_entry& type, int code);

// The text window's key function: 1 when the key is consumed.
int session_key(serial_port& port, kit_editor* text, uint16_t key);

}  // namespace gridward
