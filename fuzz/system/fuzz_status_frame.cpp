// Fuzz target: the UPS's answers as both programs parse them — the status frame
// and its sum, gwlog's poll answer with the load after it, gridward's load answers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/ups_protocol.h"

namespace fuzz_status_frame {

int fuzz_one(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);  // NUL-ended by std::string
    // The poll answer: a record only from a whole, valid frame and a numeric load.
    char record[resident_record_length + 1];
    if (resident_status_record(text.c_str(), int(size), record)) {
        if (std::strlen(record) != size_t(resident_record_length)) __builtin_trap();
        for (int i = 14; i < 18; ++i)
            if (!is_frame_character(record[i])) __builtin_trap();  // the alarm word, from the frame
        if (!load_chars_are_a_number(record + 38)) __builtin_trap();
    } else if (record[0] != 0) {
        __builtin_trap();
    }
    if (size >= size_t(status_frame_length)) {
        if (status_frame_valid(text.c_str())) {
            for (int i = 0; i < status_frame_length; ++i)
                if (!is_frame_character(text[size_t(i)])) __builtin_trap();
            (void)frame_hex(text.c_str(), frame_at::alarm_word, 4);
            (void)frame_decimal(text.c_str(), frame_at::runtime, 4);
        }
    }
    char load[3];
    if (resident_load_chars(text.c_str(), int(size), load) && !load_chars_are_a_number(load)) __builtin_trap();
    (void)load_after_percent(text.c_str());
    (void)load_at_start(text.c_str());
    return 0;
}

}  // namespace fuzz_status_frame

#ifndef GW_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_status_frame::fuzz_one(data, size);
}
#endif
