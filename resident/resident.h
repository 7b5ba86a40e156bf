#pragma once
// gwlog, the resident monitor: one run of it is one resident object. Installed,
// it works on timer ticks and DOS's idle calls in short jobs, one at a time.
#include <cstdint>

#include "common/cnf_record.h"
#include "common/macro_keys.h"
#include "common/ups_protocol.h"
#include "pc/crt/crt.h"
#include "pc/dos/program.h"
#include "resident/serial_link.h"

namespace gwlog {

constexpr int status_record_length = 41;
constexpr int event_line_length = 56;
constexpr int data_log_header_length = 4;

// Event numbers of the event log.
enum : int {
    event_misc_alarm = 1,
    event_shutdown = 7,
    event_inverter_off = 16,
    event_inverter_on = 17,
    event_started = 18,
    event_terminated = 19,
    event_retry = 20,
};

class resident : public pc::dos::program {
public:
    int main(int argc, char** argv) override;

private:
    using job = void (resident::*)();

    // Start-up and installation, in the order main takes the steps. A step that
    // can fail prints why and gives 0.
    uint8_t scan_identifiers(bool& already_resident);
    int ask_resident_copy(uint8_t id, int argc, char** argv);  // unload it, or say it is there; the status
    void build_paths(const char* start_path);
    int read_configuration();
    void take_settings();  // what start-up takes from the record, bounded
    int port_listed();     // a port number that the BIOS lists
    void guard_start_up();  // own Ctrl-C and critical-error handlers while the link's hooks stand
    int open_and_test_ups();
    void set_ups_clock();
    void start_logs();  // the data log moved aside and begun anew, the start logged
    void start_scheduler();
    void install_hooks();
    [[noreturn]] void stay_resident();
    int fail(const char* message);  // closes the link, prints, returns 1

    // Scheduling.
    void timer_hook(crt::regs& r);
    void idle_hook(crt::regs& r);
    void disk_hook(crt::regs& r);
    void try_dispatch();
    void run_job();
    void job_dispatcher();

    // The jobs.
    void poll_job();
    void alarm_job();
    void record_job();
    void shutdown_job();
    void schedule(job next, uint16_t ticks);

    // Events, the data log, the screen, the speaker, the keyboard.
    int log_event(int number);  // 1 when the line was written whole
    void time_stamp(char out[24]);
    void show_message_line(const char* text);
    int create_data_log();      // 1 when the header was written
    void alarm_sweep();
    void stuff_keys(const uint16_t* keys, int n);
    void bell();

    // The control interface.
    void tsr_control(crt::regs& r);
    bool remove_monitor();

    // Settings from the configuration record, as bounded at start-up.
    cnf_record cnf_{};
    int16_t monitor_hours_ = 8;
    int port_index_ = 0;
    port_config port_{};
    ups_access_codes codes_{};
    char status_command_[16] = {};

    // Paths in the program directory.
    char dir_[80] = {};
    char event_log_path_[96] = {}, data_log_path_[96] = {}, data_save_path_[96] = {}, cnf_path_[96] = {};

    serial_link link_;
    uint8_t mux_id_ = 0;

    // In the resident's own memory: others reach these by far address.
    pc::far_ptr status_record_;  // 41 characters and a NUL
    pc::far_ptr macro_area_;     // the key count, then up to 80 key words
    pc::far_ptr in_dos_flag_, critical_flag_;

    // The scheduler.
    job current_job_ = &resident::poll_job;
    uint32_t period_countdown_ = 10;
    volatile uint16_t period_flag_ = 0;
    volatile uint16_t job_countdown_ = 0;
    volatile uint16_t busy_ = 0, pending_ = 0, suspended_ = 0, unload_requested_ = 0, in_job_ = 0;
    uint16_t unload_refused_ = 0;
    volatile uint16_t needs_disk_ = 0, disk_busy_ = 0, shutdown_started_ = 0;
    pc::far_ptr old_1c_, old_28_, old_2f_, old_13_;
    pc::far_ptr timer_handler_, idle_handler_, mux_handler_, disk_handler_;
    pc::far_ptr quiet_handler_, fail_handler_;

    // Polling and evaluation.
    int poll_phase_ = 0, retry_count_ = 0;
    uint16_t error_shown_ = 0, no_status_ = 1;
    uint16_t on_battery_ = 0, runtime_skip_ = 0;
    int record_divider_ = 1;
    int record_count_ = 0;

    // The shutdown.
    int macro_position_ = 0;  // index of the next key word in the macro area
};

std::unique_ptr<pc::dos::program> make_program();

}  // namespace gwlog
