#pragma once
// What the link shows the user while it works. The link lies below the program's
// screens, so the program hands it the ways to show them: a message box that
// rings the bell and stays a few seconds (or until a key), and a popup that
// stays while a long wait runs.
struct kit_window;

namespace gridward {

struct link_notices {
    void* data = nullptr;  // given back to each of the three
    void (*message_box)(void* data, const char* text, int seconds) = nullptr;
    kit_window* (*show_popup)(void* data, const char* text) = nullptr;
    void (*remove_popup)(void* data, kit_window* popup) = nullptr;
};

}  // namespace gridward
