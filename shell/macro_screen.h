#pragma once
// The shutdown macro screen: macro texts written, loaded from and saved to
// .GWM files in the program directory, which gwmacro installs.
#include "common/macro_keys.h"

namespace gridward {

struct gridward_run;

// The screen's two fields.
struct macro_room {
    char text[macro_text_size] = {};
    char name[12] = {};  // a base name, without .GWM
};

// Code 33.
void register_macro_actions(gridward_run& run);

}  // namespace gridward
