#pragma once
// GRIDWARD.CNF as gridward keeps it: opened at start-up and held open read/write
// for the whole run; a missing or wrong-sized file is replaced by the defaults.
#include "common/cnf_record.h"
#include "pc/crt/stdio.h"
#include "shell/messages.h"

namespace gridward {

class config_file {
public:
    // Loads the record from `path`, or warns, deletes the file and creates it
    // with the defaults. 1 when a file is open afterwards.
    int load(const char* path, cnf_record& cnf, messages& msg);
    // From the file's start into `cnf`, and back; results are not checked.
    void reread(cnf_record& cnf);
    void save(const cnf_record& cnf);
    void close();

private:
    crt::FILE* file_ = nullptr;
};

}  // namespace gridward
