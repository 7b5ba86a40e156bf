#pragma once
// The UPS's variables as NUT names them, made only from what gwlog knows: its
// latest status record, its settings as it bounds them, and whether it has logged
// its shutdown. Nothing here asks the UPS, so a real UPS on a host line reads the
// same as the simulated one.
#include <string>
#include <vector>

#include "watch/resident_settings.h"

namespace nut {

constexpr char ups_name[] = "gridward";

using watch::resident_settings;

struct variable {
    std::string name, value;
};

// Every variable the record gives, by name. A field that holds no number (a UPS
// that sent letters in a decimal field) is left out rather than misread.
std::vector<variable> ups_variables(const std::string& record, const resident_settings& settings,
                                    bool shutdown_logged);

// What NUT says about a variable this server can have.
struct variable_info {
    const char* name;
    const char* description;
    int string_size;  // the longest value of a text; 0 for a number
};
// By name, in any case; null for a name this server never has.
const variable_info* find_variable_info(const std::string& name);

}  // namespace nut
