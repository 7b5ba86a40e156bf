#include "pc/dos/program.h"

namespace pc::dos {

namespace {
// "MZ" so that a DOS tool takes it for an executable; the rest names the program.
constexpr std::string_view stub_magic = "MZ gwpc program ";
}  // namespace

const program_info* program_registry::find(std::string_view name) const {
    for (auto& p : programs_)
        if (p.name == name) return &p;
    return nullptr;
}

std::string stub_contents(std::string_view name) {
    return std::string(stub_magic) + std::string(name) + "\r\n\x1A";
}

bool parse_stub(std::string_view contents, std::string& name) {
    if (contents.substr(0, stub_magic.size()) != stub_magic) return false;
    std::string_view rest = contents.substr(stub_magic.size());
    size_t end = rest.find_first_of("\r\n\x1A");
    name = std::string(rest.substr(0, end));
    return !name.empty();
}

}  // namespace pc::dos
