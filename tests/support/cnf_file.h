#pragma once
// A GRIDWARD.CNF of the defaults (changed by `tweak`) in C:\GRIDWARD, so that
// gridward starts without its first-run warning and gwlog finds its settings.
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>

#include "common/cnf_record.h"
#include "tests/support/test_pc.h"

namespace pc::testing {

// The file's bytes: the defaults, changed by `tweak`.
inline std::string cnf_bytes(const std::function<void(cnf_record&)>& tweak = {}) {
    cnf_record cnf;
    cnf_set_defaults(cnf);
    if (tweak) tweak(cnf);
    uint8_t bytes[cnf_file_size];
    cnf_encode(cnf, bytes);
    return std::string(reinterpret_cast<char*>(bytes), sizeof bytes);
}

inline void write_cnf(test_pc& t, const std::function<void(cnf_record&)>& tweak = {}) {
    ::mkdir(t.host("GRIDWARD").c_str(), 0755);
    t.write_file("GRIDWARD/GRIDWARD.CNF", cnf_bytes(tweak));
}

}  // namespace pc::testing
