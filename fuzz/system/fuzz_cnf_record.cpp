// Fuzz target: GRIDWARD.CNF as both programs read it: 142 bytes decoded, the
// port taken from its flags, and the record written back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/cnf_record.h"

namespace fuzz_cnf_record {

int fuzz_one(const uint8_t* data, size_t size) {
    // A short read leaves the rest of the buffer as it was: zeros.
    uint8_t bytes[cnf_file_size] = {};
    std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
    cnf_record cnf;
    cnf_decode(bytes, cnf);
    int port = port_index(cnf);
    (void)port;
    // Every text field is NUL-ended within its size.
    if (!std::memchr(cnf.modem_init, 0, sizeof cnf.modem_init) || !std::memchr(cnf.dial_command, 0, sizeof cnf.dial_command) ||
        !std::memchr(cnf.phone_number, 0, sizeof cnf.phone_number))
        __builtin_trap();
    uint8_t again[cnf_file_size];
    cnf_encode(cnf, again);
    cnf_record back;
    cnf_decode(again, back);
    if (back.monitor_hours != cnf.monitor_hours || back.runtime_threshold != cnf.runtime_threshold ||
        back.off_delay != cnf.off_delay || std::strcmp(back.phone_number, cnf.phone_number) != 0)
        __builtin_trap();
    return 0;
}

}  // namespace fuzz_cnf_record

#ifndef GW_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_cnf_record::fuzz_one(data, size);
}
#endif
