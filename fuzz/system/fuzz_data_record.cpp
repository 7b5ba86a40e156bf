// Fuzz target: a record of the data log as gridward's analysis reads it from
// GW_DAT.TXT, 41 characters that gwlog wrote or a damaged file holds instead.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "analysis/data_log.h"

namespace fuzz_data_record {

// Every reading stays a number the graphs can scale: finite, and no wider than
// four characters of digits write.
bool sane(double v) { return std::isfinite(v) && v >= -9999 && v <= 99999; }

int fuzz_one(const uint8_t* data, size_t size) {
    char record[gridward::data_record_length + 1] = {};
    std::memcpy(record, data, size < sizeof record - 1 ? size : sizeof record - 1);
    gridward::analysis_sample sample{};
    kit_time_stamp stamp{};
    int whole = gridward::convert_record(record, sample, stamp);
    if (whole != 0 && whole != 1) __builtin_trap();
    for (double v : {sample.ac_in, sample.ac_out, sample.battery, sample.load, sample.temperature})
        if (!sane(v)) __builtin_trap();
    for (char unit : {'C', 'F'}) (void)gridward::converted_temperature(sample.temperature, unit);
    return 0;
}

}  // namespace fuzz_data_record

#ifndef GW_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_data_record::fuzz_one(data, size);
}
#endif
