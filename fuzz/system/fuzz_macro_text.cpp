// Fuzz target: the macro notation, as gwmacro reads it from its command line or
// a .GWM file (at most 159 characters of text).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/macro_keys.h"

namespace fuzz_macro_text {

int fuzz_one(const uint8_t* data, size_t size) {
    char text[macro_text_size] = {};
    std::memcpy(text, data, size < sizeof text - 1 ? size : sizeof text - 1);
    uint16_t keys[macro_max_keys + 1];
    keys[macro_max_keys] = 0xBEEF;  // nothing may be written past max_keys
    int n = translate_macro_text(text, keys, macro_max_keys);
    if (n < -1 || n > macro_max_keys || keys[macro_max_keys] != 0xBEEF) __builtin_trap();
    // A smaller area: the same text either fits or is refused.
    uint16_t few[5];
    int m = translate_macro_text(text, few, 4);
    if (m < -1 || m > 4) __builtin_trap();
    if (n >= 0 && n <= 4 && m != n) __builtin_trap();
    return 0;
}

}  // namespace fuzz_macro_text

#ifndef GW_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_macro_text::fuzz_one(data, size);
}
#endif
