#include "shell/config_file.h"

namespace gridward {

int config_file::load(const char* path, cnf_record& cnf, messages& msg) {
    file_ = crt::fopen(path, "r+b");
    long length = -1;
    if (file_) {
        crt::fseek(file_, 0, 2);
        length = crt::ftell(file_);
        crt::fseek(file_, 0, 0);
    }
    if (!file_ || length != cnf_file_size) {
        msg.message_box("WARNING: configuration changed.|Reset communications and TSR|parameters.", 5, 1, "", "", "");
        if (file_) crt::fclose(file_);
        file_ = nullptr;
        crt::remove(path);
    }
    if (!file_) {
        cnf_set_defaults(cnf);
        file_ = crt::fopen(path, "w+b");
        if (!file_) return 0;
        save(cnf);
        crt::fflush(file_);
        return 1;
    }
    reread(cnf);
    return 1;
}

void config_file::reread(cnf_record& cnf) {
    uint8_t bytes[cnf_file_size] = {};
    crt::fseek(file_, 0, 0);
    crt::fread(bytes, 1, cnf_file_size, file_);
    cnf_decode(bytes, cnf);
}

void config_file::save(const cnf_record& cnf) {
    uint8_t bytes[cnf_file_size];
    cnf_encode(cnf, bytes);
    crt::fseek(file_, 0, 0);
    crt::fwrite(bytes, 1, cnf_file_size, file_);
    crt::fflush(file_);
}

void config_file::close() {
    if (file_) crt::fclose(file_);
    file_ = nullptr;
}

}  // namespace gridward
