#pragma once
// Where the tests find the gwpc they start.
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace pc::testing {

// The gwpc binary beside the tests in the build tree (GWPC names another one).
inline std::string gwpc_binary() {
    if (const char* p = std::getenv("GWPC")) return p;
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    std::string dir(self, size_t(n));
    dir = dir.substr(0, dir.rfind('/'));  // .../tests
    return dir.substr(0, dir.rfind('/')) + "/gwpc";
}

}  // namespace pc::testing
