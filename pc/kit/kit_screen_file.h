#pragma once
// The screen file: windows with their fields, stored by name in a text file of
// the kit's own format (docs/kit.md). Its first line is the version text.
#include "pc/kit/kit_window.h"

struct kit_screen_file;

// Null when the file cannot be opened, its first line is not `version`, or
// screen files are not enabled (kit_enable_screen_files).
kit_screen_file* kit_screen_file_open(const char* path, const char* version);
// A new window built from the screen `name`; null when the file has no such
// screen or the screen is malformed.
kit_window* kit_screen_load(kit_screen_file* file, const char* name);
void kit_screen_file_close(kit_screen_file* file);
