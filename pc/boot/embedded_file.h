#pragma once
// A file carried inside the binary, installed onto a drive at boot.
#include <cstddef>

namespace pc {

struct embedded_file {
    const char* name;  // an 8.3 DOS name in upper case
    const unsigned char* data;
    std::size_t size;
};

}  // namespace pc
