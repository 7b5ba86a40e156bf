#pragma once
// GRIDWARD.CNF as gridward keeps it: opened at start-up and held open read/write
// for the whole run; a missing or wrong-sized file is replaced by the defaults.
// A file that can be read but not written (read-only, or on a read-only drive)
// is read all the same; the user is told that changes cannot be saved.
#include "common/cnf_record.h"
#include "pc/crt/stdio.h"
#include "shell/messages.h"

namespace gridward {

class config_file {
public:
    // Loads the record from `path`, or warns, deletes the file and creates it
    // with the defaults. 1 when a file is open afterwards.
    int load(const char* path, cnf_record& cnf, messages& msg);
    // From the file's start into `cnf` (without a file: the record last loaded
    // or saved), and back; a save that fails says so.
    void reread(cnf_record& cnf);
    void save(const cnf_record& cnf);
    void close();

private:
    crt::FILE* file_ = nullptr;
    bool writable_ = false;
    cnf_record kept_{};
    messages* msg_ = nullptr;
};

}  // namespace gridward
