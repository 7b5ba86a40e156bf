#pragma once
// What sits on a parallel port: a printer whose status lines the BIOS reads and
// which it hands bytes.
#include <cstdint>
#include <functional>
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
    // Called only when status() said the printer is ready. False when the byte
    // was lost because the host side failed; status() then reports an I/O error.
    virtual bool write(uint8_t byte) = 0;
    // The port's initialise line (INT 17h AH=01h).
    virtual void reset() {}

    // Told in one line when the host side starts failing (a file that cannot be
    // written, a page that cannot be saved), once until the printer works again;
    // gwpc says it on stderr.
    std::function<void(const std::string& line)> on_failure;

protected:
    void report(const std::string& line) {
        if (on_failure) on_failure(line);
    }
};

// A printer that appends every byte to a host file. Ready while the file takes
// them; once opening or writing it fails, it reports an I/O error and takes
// nothing until it is tried again (switched on again, or initialised), so a
// full disk or a read-only folder is a printer error, not lost bytes.
class file_printer : public printer_device {
public:
    explicit file_printer(std::string path) : path_(std::move(path)) {}
    ~file_printer() override;
    uint8_t status() override;
    bool write(uint8_t byte) override;
    void reset() override { retry(); }
    // The next status() opens the file again.
    void retry();

private:
    bool open();
    void fail(const std::string& what);
    std::string path_;
    int fd_ = -1;
    bool failed_ = false;
};

enum class printer_power { on, off, paper_out };

// A printer a scenario can switch: on, it prints into its file (or, without one,
// into nothing); switched off it is neither selected nor not busy; out of paper it
// says so. Bytes are offered only while on. Switching it on (again) tries a host
// side that failed once more.
class switchable_printer : public printer_device {
public:
    // `path` empty: no file behind it.
    switchable_printer(std::string path, printer_power initial);
    void set_power(printer_power p);
    printer_power power() const { return power_; }
    uint8_t status() override;
    bool write(uint8_t byte) override;
    void reset() override { retry(); }

protected:
    // The host side is tried again.
    virtual void retry();

private:
    std::unique_ptr<file_printer> file_;
    printer_power power_;
};

}  // namespace pc::devices
