#include "pc/devices/printer.h"

#include <fcntl.h>
#include <unistd.h>

namespace pc::devices {

using namespace printer_status;

file_printer::~file_printer() {
    if (fd_ >= 0) ::close(fd_);
}

bool file_printer::open() {
    if (fd_ < 0 && !failed_) {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        failed_ = fd_ < 0;
    }
    return fd_ >= 0;
}

uint8_t file_printer::status() {
    // A file that cannot be written is a printer with an I/O error.
    return open() ? uint8_t(not_busy | selected) : uint8_t(io_error | selected);
}

void file_printer::write(uint8_t byte) {
    if (open() && ::write(fd_, &byte, 1) != 1) failed_ = true;
}

switchable_printer::switchable_printer(std::string path, printer_power initial) : power_(initial) {
    if (!path.empty()) file_ = std::make_unique<file_printer>(std::move(path));
}

uint8_t switchable_printer::status() {
    switch (power_) {
    case printer_power::off: return io_error;
    case printer_power::paper_out: return uint8_t(out_of_paper | io_error | selected);
    case printer_power::on: break;
    }
    return file_ ? file_->status() : uint8_t(not_busy | selected);
}

void switchable_printer::write(uint8_t byte) {
    if (power_ == printer_power::on && file_) file_->write(byte);
}

}  // namespace pc::devices
