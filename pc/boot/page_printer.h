#pragma once
// A printer on a parallel port whose output a person can look at: what it is
// sent goes through the dot-matrix model, and every sheet that comes out is
// written as a PNG (page-0001.png, page-0002.png, ...) into a host directory.
// A scenario can switch it off or out of paper like any switchable printer.
#include <string>

#include "pc/devices/printer.h"
#include "pc/devices/dot_matrix.h"

namespace pc {

class page_printer : public devices::switchable_printer {
public:
    // `dir` is made, with its parents, when it is missing (error() says when it
    // cannot be); numbering goes on after the pages it already holds, so nothing
    // printed before is overwritten.
    explicit page_printer(std::string dir);
    // The sheet still in the printer comes out when anything is printed on it.
    ~page_printer() override;
    page_printer(const page_printer&) = delete;
    page_printer& operator=(const page_printer&) = delete;

    // Ready while on, unless a page could not be written (then an I/O error
    // until the printer is switched on again or initialised).
    uint8_t status() override;
    bool write(uint8_t byte) override;

    int pages_written() const { return pages_written_; }
    // Why the printer reports an I/O error; empty while it works.
    const std::string& error() const { return error_; }
    // The path of page `number` (from 1).
    std::string page_path(int number) const;

protected:
    void retry() override;

private:
    void write_finished();
    // One sheet into its PNG, whole or not at all: written under a name of its
    // own and renamed when complete.
    bool save(const devices::dot_page& sheet, int number, std::string& error);

    std::string dir_;
    devices::dot_matrix model_;
    int next_page_ = 1, pages_written_ = 0;
    std::string error_;
};

}  // namespace pc
