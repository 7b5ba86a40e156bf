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

inline void write_cnf(test_pc& t, const std::function<void(cnf_record&)>& tweak = {}) {
    ::mkdir(t.host("GRIDWARD").c_str(), 0755);
    cnf_record cnf;
    cnf_set_defaults(cnf);
    if (tweak) tweak(cnf);
    uint8_t bytes[cnf_file_size];
    cnf_encode(cnf, bytes);
    t.write_file("GRIDWARD/GRIDWARD.CNF", std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
}

}  // namespace pc::testing
