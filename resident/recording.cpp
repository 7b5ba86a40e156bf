// The data log: GW_DAT.TXT, a 4-byte header then 41-character records, and its
// predecessor GW_DAT.SAV.
#include "pc/crt/stdio.h"
#include "resident/resident.h"

namespace gwlog {

namespace {
constexpr uint16_t data_log_version = 0x011A;
constexpr int records_before_rotation = 360;
}  // namespace

void resident::create_data_log() {
    crt::FILE* f = crt::fopen(data_log_path_, "wb");
    if (!f) return;
    uint8_t header[4] = {uint8_t(data_log_version), uint8_t(data_log_version >> 8), uint8_t(monitor_hours_),
                         uint8_t(uint16_t(monitor_hours_) >> 8)};
    crt::fwrite(header, 1, sizeof header, f);
    crt::fclose(f);
}

void resident::record_job() {
    current_job_ = &resident::poll_job;
    needs_disk_ = 0;
    char record[status_record_length + 1];
    crt::movedata_from(record, status_record_, sizeof record);
    if (record[0]) {
        // Appended to the file that exists; a missing file is not created here.
        crt::FILE* f = crt::fopen(data_log_path_, "r+b");
        if (f) {
            crt::fseek(f, 0, 2);
            crt::fwrite(record, 1, status_record_length, f);
            crt::fclose(f);
        }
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
