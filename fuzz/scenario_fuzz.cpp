// The scenario language from any bytes: parsed, each argument unescaped and read
// as a duration and a key name, as the runner reads them. Nothing may crash,
// hang or read past its input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/bios/keys.h"
#include "pc/script/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<pc::script::command> commands;
    std::string error;
    if (!pc::script::parse(text, commands, error)) return 0;
    for (const pc::script::command& c : commands) {
        for (const std::string& a : c.args) {
            std::string out;
            pc::script::unescape(a, out, error);
            pc::nanoseconds d;
            pc::script::parse_duration(a, d);
            uint16_t word;
            pc::key_for_name(a, word);
        }
    }
    return 0;
}
