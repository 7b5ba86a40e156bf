#pragma once
// What sits on a parallel port: a printer whose status lines the BIOS reads and
// which it hands bytes.
#include <cstdint>
#include <memory>
#include <string>

namespace pc::devices {

// The printer's status lines, each bit set while its condition holds, in the
// positions INT 17h reports them at.
namespace printer_status {
constexpr uint8_t io_error = 0x08, selected = 0x10, out_of_paper = 0x20, acknowledge = 0x40, not_busy = 0x80;
}

class printer_device {
public:
    virtual ~printer_device() = default;
    // printer_status bits.
    virtual uint8_t status() = 0;
    // Called only when status() said the printer is ready.
    virtual void write(uint8_t byte) = 0;
    virtual void reset() {}
};

// A printer that is always ready and appends every byte to a host file.
class file_printer : public printer_device {
public:
    explicit file_printer(std::string path) : path_(std::move(path)) {}
    ~file_printer() override;
    uint8_t status() override;
    void write(uint8_t byte) override;

private:
    bool open();
    std::string path_;
    int fd_ = -1;
    bool failed_ = false;
};

enum class printer_power { on, off, paper_out };

// A printer a scenario can switch: on, it prints into its file (or, without one,
// into nothing); switched off it is neither selected nor not busy; out of paper it
// says so. Bytes are offered only while on.
class switchable_printer : public printer_device {
public:
    // `path` empty: no file behind it.
    switchable_printer(std::string path, printer_power initial);
    void set_power(printer_power p) { power_ = p; }
    printer_power power() const { return power_; }
    uint8_t status() override;
    void write(uint8_t byte) override;

private:
    std::unique_ptr<file_printer> file_;
    printer_power power_;
};

}  // namespace pc::devices
