#pragma once
// Where the tests find the gwpc and gwups they start.
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace pc::testing {

// The program `name` at the top of the build tree, beside the tests' folder (the
// environment variable `env` names another one).
inline std::string build_tree_binary(const char* name, const char* env) {
    if (const char* p = std::getenv(env)) return p;
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    std::string dir(self, size_t(n));
    dir = dir.substr(0, dir.rfind('/'));  // .../tests
    return dir.substr(0, dir.rfind('/')) + "/" + name;
}

inline std::string gwpc_binary() { return build_tree_binary("gwpc", "GWPC"); }
inline std::string gwups_binary() { return build_tree_binary("gwups", "GWUPS"); }

}  // namespace pc::testing
