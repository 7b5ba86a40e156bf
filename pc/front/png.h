#pragma once
// Pictures as PNG files: the screen snapshots of scenarios and tests.
#include <string>

#include "pc/devices/rgb_image.h"

namespace pc {

// Writes 8-bit RGB. False with a reason when the file cannot be written.
bool write_png(const std::string& path, const rgb_image& image, std::string& error);
// Reads a PNG written by write_png (or any 8-bit RGB or RGBA PNG) back, for tests.
bool read_png(const std::string& path, rgb_image& image, std::string& error);

}  // namespace pc
