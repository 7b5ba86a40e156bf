#include "pc/devices/printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pc::devices {

using namespace printer_status;

file_printer::~file_printer() {
    if (fd_ >= 0) ::close(fd_);
}

bool file_printer::open() {
    if (fd_ < 0 && !failed_) {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd_ < 0) fail("cannot open " + path_ + ": " + std::strerror(errno));
    }
    return fd_ >= 0;
}

void file_printer::fail(const std::string& what) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    failed_ = true;
    report(what);
}

void file_printer::retry() { failed_ = false; }

uint8_t file_printer::status() {
    // A file that cannot be written is a printer with an I/O error.
    return open() ? uint8_t(not_busy | selected) : uint8_t(io_error | selected);
}

bool file_printer::write(uint8_t byte) {
    if (!open()) return false;
    ssize_t n;
    do n = ::write(fd_, &byte, 1);
    while (n < 0 && errno == EINTR);
    if (n == 1) return true;
    fail("cannot write " + path_ + ": " + (n < 0 ? std::strerror(errno) : "nothing written"));
    return false;
}

switchable_printer::switchable_printer(std::string path, printer_power initial) : power_(initial) {
    if (path.empty()) return;
    file_ = std::make_unique<file_printer>(std::move(path));
    file_->on_failure = [this](const std::string& line) { report(line); };
}

void switchable_printer::set_power(printer_power p) {
    power_ = p;
    if (p == printer_power::on) retry();
}

void switchable_printer::retry() {
    if (file_) file_->retry();
}

uint8_t switchable_printer::status() {
    switch (power_) {
    case printer_power::off: return io_error;
    case printer_power::paper_out: return uint8_t(out_of_paper | io_error | selected);
    case printer_power::on: break;
    }
    return file_ ? file_->status() : uint8_t(not_busy | selected);
}

bool switchable_printer::write(uint8_t byte) {
    if (power_ != printer_power::on || !file_) return true;
    return file_->write(byte);
}

}  // namespace pc::devices
