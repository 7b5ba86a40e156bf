/*
 * Keeps the configuration record and its open file in step. load leaves the file open, reread and
 * save go back to its start each time, and kept_ holds the last record read or written, which
 * stands in when no file could be opened. load comes first, since it also sets the object through
 * which save reports a failure.
 */
#include "shell/config_file.h"

namespace gridward {

namespace {
const char cannot_write[] = "GRIDWARD.CNF cannot be written:|changes will not be saved.";
}  // namespace

int config_file::load(const char* path, cnf_record& cnf, messages& msg) {
    msg_ = &msg;
    file_ = crt::fopen(path, "r+b");
    writable_ = file_ != nullptr;
    // Read-only is no reason to throw the settings away: read them all the same.
    if (!file_) file_ = crt::fopen(path, "rb");
    long length = -1;
    if (file_) {
        crt::fseek(file_, 0, 2);
        length = crt::ftell(file_);
        crt::fseek(file_, 0, 0);
    }
    // A missing file leaves length at -1 and takes the same path as one of the wrong size: warn,
    // close, delete, then start from the defaults.
    if (!file_ || length != cnf_file_size) {
        msg.message_box("WARNING: configuration changed.|Reset communications and TSR|parameters.", 5, 1, "", "", "");
        if (file_) crt::fclose(file_);
        file_ = nullptr;
        crt::remove(path);
    }
    if (!file_) {
        cnf_set_defaults(cnf);
        kept_ = cnf;
        file_ = crt::fopen(path, "w+b");
        writable_ = file_ != nullptr;
        if (!file_) {
            msg.message_box(cannot_write, 3, 1, "", "", "");
            return 0;
        }
        save(cnf);
        return 1;
    }
    reread(cnf);
    if (!writable_) msg.message_box(cannot_write, 3, 1, "", "", "");
    return 1;
}

void config_file::reread(cnf_record& cnf) {
    if (!file_) {
        cnf = kept_;
        return;
    }
    uint8_t bytes[cnf_file_size] = {};
    crt::fseek(file_, 0, 0);
    crt::fread(bytes, 1, cnf_file_size, file_);
    cnf_decode(bytes, cnf);
    kept_ = cnf;
}

void config_file::save(const cnf_record& cnf) {
    bool ok = false;
    if (file_ && writable_) {
        uint8_t bytes[cnf_file_size];
        cnf_encode(cnf, bytes);
        // The flush pushes the bytes out while the file stays open; kept_ changes only when all
        // three calls succeed.
        ok = crt::fseek(file_, 0, 0) == 0 && crt::fwrite(bytes, 1, cnf_file_size, file_) == size_t(cnf_file_size) &&
             crt::fflush(file_) == 0;
    }
    if (ok) kept_ = cnf;
    else if (msg_) msg_->message_box("Unable to save GRIDWARD.CNF.", 3, 1, "", "", "");
}

void config_file::close() {
    if (file_) crt::fclose(file_);
    file_ = nullptr;
}

}  // namespace gridward
