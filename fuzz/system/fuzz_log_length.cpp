// Fuzz target: the lengths of the event log and the data log as gwlog reads them
// before it appends: whatever the file holds, the whole part it keeps is a
// header and whole lines or records, and never more than the file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "common/whole_append.h"

namespace fuzz_log_length {

int fuzz_one(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    uint32_t raw;
    std::memcpy(&raw, data, 4);
    long length = long(raw & 0x7FFFFFFF);
    struct kind {
        long header;
        int unit;
    };
    for (kind k : {kind{0, 56}, kind{4, 41}}) {
        long whole = whole_length(length, k.header, k.unit);
        if (whole > length || whole < 0) __builtin_trap();
        if (length > k.header && ((whole - k.header) % k.unit != 0 || length - whole >= k.unit)) __builtin_trap();
        if (length <= k.header && whole != length) __builtin_trap();
    }
    return 0;
}

}  // namespace fuzz_log_length

#ifndef GW_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_log_length::fuzz_one(data, size);
}
#endif
