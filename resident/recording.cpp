// The data log: GW_DAT.TXT, a 4-byte header then 41-character records, and its
// predecessor GW_DAT.SAV.
#include "common/whole_append.h"
#include "pc/crt/stdio.h"
#include "resident/resident.h"

namespace gwlog {

namespace {
constexpr uint16_t data_log_version = 0x011A;
constexpr int records_before_rotation = 360;
}  // namespace

int resident::create_data_log() {
    crt::FILE* f = crt::fopen(data_log_path_, "wb");
    if (!f) return 0;
    uint8_t header[data_log_header_length] = {uint8_t(data_log_version), uint8_t(data_log_version >> 8),
                                              uint8_t(monitor_hours_), uint8_t(uint16_t(monitor_hours_) >> 8)};
    int ok = crt::fwrite(header, 1, sizeof header, f) == sizeof header;
    return crt::fclose(f) == 0 && ok;
}

void resident::record_job() {
    current_job_ = &resident::poll_job;
    needs_disk_ = 0;
    char record[status_record_length + 1];
    crt::movedata_from(record, status_record_, sizeof record);
    if (record[0]) {
        // Appended whole to the file that exists; a missing file is not created here.
        append_whole(data_log_path_, record, status_record_length, false);
    } else {
        log_event(event_retry);
    }
    if (record_count_ > records_before_rotation) {
        crt::remove(data_save_path_);
        crt::rename(data_log_path_, data_save_path_);
        create_data_log();
        record_count_ = 0;
    }
    busy_ = 0;
}

}  // namespace gwlog
