#pragma once
// Native DOS programs. A program file on drive C: is a small stub that names a
// registered program; starting it creates a fresh instance, so a run owns all of
// its state and nothing leaks from one run into the next.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pc::dos {

class program {
public:
    virtual ~program() = default;
    virtual int main(int argc, char** argv) = 0;
};

struct program_info {
    std::string name;                   // upper case, as in the stub: "COMMAND"
    std::string file_name;              // its file in the program directory; empty: not installed
    uint16_t image_paragraphs = 0x1000; // the memory the program's image takes
    std::function<std::unique_ptr<program>()> make;
};

class program_registry {
public:
    void add(program_info info) { programs_.push_back(std::move(info)); }
    const program_info* find(std::string_view name) const;
    const std::vector<program_info>& all() const { return programs_; }

private:
    std::vector<program_info> programs_;
};

// The contents of a stub file, and the program name read back from one.
std::string stub_contents(std::string_view name);
bool parse_stub(std::string_view contents, std::string& name);

// How a program ended, as INT 21h 4Dh tells its parent in AH.
enum class termination : uint8_t { normal = 0, ctrl_c = 1, critical_error = 2, stays_resident = 3 };

// How a program ended, carried from the exit call to the start that waits for it.
struct program_exit {
    uint8_t status = 0;
    termination how = termination::normal;
    uint16_t keep_paragraphs = 0;  // for one that stays resident
};

}  // namespace pc::dos
