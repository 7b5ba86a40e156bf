/*
 * Starts the resident UPS monitor. main looks on the multiplex interrupt for a copy already in
 * memory and hands over to it if there is one. Otherwise it reads the configuration, opens the
 * port, checks that the expected UPS answers, prepares logs and scheduler and stays resident. The
 * steps fill members that later ones read, so their order is fixed. Before guard_start_up a step
 * may simply return; after it a failure goes through fail.
 */
#include <cstring>

#include "common/file_names.h"
#include "common/tsr_control.h"
#include "common/uart_driver.h"
#include "common/ups_codes.h"
#include "common/ups_send.h"
#include "pc/crt/stdio.h"
#include "resident/resident.h"

namespace gwlog {

namespace {

// Double-line box characters of code page 437.
const char banner[] =
    "\n\xC9"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xBB\n"
    "\xBA  GWLOG - GridWard resident UPS monitor     \xBA\n"
    "\xBA  for ZOLVAN TORVALE UPS                    \xBA\n"
    "\xBA  Release 1.0                               \xBA\n"
    "\xC8"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xBC\n";

}  // namespace

// Asks the INT 2Fh identifiers in turn. AL still 0 means that nobody took the call, so the
// identifier is free; an answer without the signature in DX and CX belongs to another program and
// the scan goes on.
uint8_t resident::scan_identifiers(bool& already_resident) {
    already_resident = false;
    for (int id = mux_first_id; id <= mux_last_id; ++id) {
        crt::regs r;
        r.ah = uint8_t(id);
        r.al = MUX_CHECK;
        crt::int86(0x2F, &r, &r);
        if (r.al == 0) return r.ah;
        if (r.dx == mux_signature_dx && r.cx == mux_signature_cx) {
            already_resident = true;
            return uint8_t(id);
        }
    }
    return 0;  // every identifier belongs to someone else
}

// Closing the link gives back INT 1Ch and the port's IRQ before the program ends. The 1 returned
// becomes main's result.
int resident::fail(const char* message) {
    link_.serial_close();
    crt::printf("%s", message);
    return 1;
}

int resident::main(int argc, char** argv) {
    bool already_resident = false;
    uint8_t id = scan_identifiers(already_resident);
    if (already_resident) return ask_resident_copy(id, argc, argv);
    if (id == 0) {
        crt::printf("\nCan't install TSR.\n\a");
        return 1;
    }
    mux_id_ = id;
    crt::printf("%s", banner);
    if (argc > 1) {
        crt::printf("\nUsage: GWLOG\n\a");
        return 1;
    }
    build_paths(argv[0]);
    if (!read_configuration()) return 1;
    take_settings();
    if (!port_listed()) return 1;
    crt::printf("\nMonitoring UPS on COM%d.\n", port_index_ + 1);

    guard_start_up();
    int status = open_and_test_ups();
    if (status) return status;
    set_ups_clock();
    start_logs();
    start_scheduler();
    // The hooks go in last, once the logs, the job pointer and the countdowns have their first
    // values.
    install_hooks();
    stay_resident();
}

// Only the first two characters of the first argument count, so /U, /u and /Unload all ask the
// copy to leave. The result is 0 unless it refuses or no unloading was asked for.
int resident::ask_resident_copy(uint8_t id, int argc, char** argv) {
    if (argc > 1 && argv[1][0] == '/' && (argv[1][1] == 'U' || argv[1][1] == 'u')) {
        crt::regs r;
        r.ah = id;
        r.al = MUX_UNLOAD;
        r.cx = r.dx = 0;
        crt::int86(0x2F, &r, &r);
        // The resident copy answers AX = 1 when it cannot leave.
        return r.ax == 1 ? 1 : 0;
    }
    crt::printf("\nZOLVAN GridWard is already resident.\n\a");
    return 1;
}

void resident::build_paths(const char* start_path) {
    // dir_ comes first: the four paths and the access codes are looked up with it.
    program_directory(start_path, dir_, sizeof dir_);
    program_path(event_log_path_, sizeof event_log_path_, dir_, event_log_file_name);
    program_path(data_log_path_, sizeof data_log_path_, dir_, data_log_file_name);
    program_path(data_save_path_, sizeof data_save_path_, dir_, data_save_file_name);
    program_path(cnf_path_, sizeof cnf_path_, dir_, cnf_file_name);
    load_ups_access_codes(dir_, codes_);
}

int resident::read_configuration() {
    // Read only: a read-only GRIDWARD.CNF, or a read-only drive, is no reason not to start.
    crt::FILE* f = crt::fopen(cnf_path_, "rb");
    if (!f) {
        crt::printf("\nConfiguration file missing:\nRun GridWard first.\n\a");
        return 0;
    }
    // Starts as zeros, so bytes that a short file does not supply are 0 when decoded.
    uint8_t bytes[cnf_file_size] = {};
    crt::fread(bytes, 1, cnf_file_size, f);
    crt::fclose(f);
    cnf_decode(bytes, cnf_);
    return 1;
}

void resident::take_settings() {
    // Both values are copied before cnf_bound_for_resident gets the record, so the tests here and
    // in port_listed judge what the file holds. Hours of 0 or 1 become 8.
    monitor_hours_ = cnf_.monitor_hours;
    port_index_ = port_index(cnf_);
    cnf_bound_for_resident(cnf_);
    if (monitor_hours_ < 2) {
        crt::printf("\nDefault used: total monitoring time is 8 hours.\n\a");
        monitor_hours_ = 8;
    }
}

int resident::port_listed() {
    if (port_index_ > 3 || port_index_ < 0) {
        crt::printf("\nInvalid serial port number.\n\a");
        return 0;
    }
    if (uart::port_present(port_index_)) return 1;
    crt::printf("\nCOM%d not found.\n\a", port_index_ + 1);
    return 0;
}

void resident::start_logs() {
    // The last run's data log becomes the save file. The old save goes first because DOS does not
    // rename onto an existing name. On a first run there is neither, and the results are ignored.
    crt::remove(data_save_path_);
    crt::rename(data_log_path_, data_save_path_);
    status_record_ = crt::static_data(status_record_length + 1);
    // One leading word, cleared by start_scheduler, and two bytes for each key.
    macro_area_ = crt::static_data(2 + 2 * macro_max_keys);
    int logged = log_event(event_started);
    crt::printf("Monitoring time is %d hours.\n", monitor_hours_);
    crt::printf("Log file:  %s\n", event_log_path_);
    crt::printf("Data file: %s\n", data_log_path_);
    int created = create_data_log();
    // The monitor still watches and shuts down without its files; the user
    // learns which of them it cannot write.
    if (!logged) crt::printf("\nCannot write %s:\nevents are not logged.\n\a", event_log_path_);
    if (!created) crt::printf("\nCannot write %s:\ndata are not recorded.\n\a", data_log_path_);
}

void resident::start_scheduler() {
    period_countdown_ = 10;
    job_countdown_ = 0;
    record_divider_ = 1;
    current_job_ = &resident::poll_job;
    crt::poke(macro_area_.seg, macro_area_.off, 0);
}

void resident::stay_resident() {
    // Counted in paragraphs: with SS 1000h above the PSP and SP = 0800h, DOS keeps 4096 + (2048 +
    // 2048) / 16 + 128 = 4480.
    uint16_t ss = crt::stack_segment(), sp = crt::stack_pointer();
    // Everything from the PSP up to 4096 bytes above the stack pointer.
    crt::keep(0, uint16_t((ss - crt::psp()) + (sp + 2048) / 16 + 2048 / 16));
}

void resident::guard_start_up() {
    // From here until the program stays resident or closes its link, the link
    // holds INT 1Ch and the port's IRQ: nothing may end the program with them
    // pointing into freed memory. Ctrl-C and Ctrl-Break do nothing; a critical
    // error fails its call, which start-up reports in its own words. DOS puts
    // both vectors back when the program ends or stays resident.
    if (quiet_handler_.null()) quiet_handler_ = crt::interrupt_handler([](crt::regs&) {});
    if (fail_handler_.null())
        fail_handler_ = crt::interrupt_handler([](crt::regs& rr) {
            crt::enable();
            rr.al = 3;
        });
    crt::setvect(0x23, quiet_handler_);
    crt::setvect(0x24, fail_handler_);
}

int resident::open_and_test_ups() {
    port_ = ups_port_config(port_index_);
    link_.serial_open(port_);
    char text[48];
    send_wake_up(link_);
    ups_parameter_probe_text(codes_, text, sizeof text);
    send_unpaced(link_, text);
    // Waiting replies would otherwise count towards the status answer. Flushing goes on until a
    // 0.2 second wait brings nothing more.
    while (link_.rx_count()) {
        link_.serial_flush();
        link_.wait_seconds(0.2);
    }
    send_unpaced(link_, ups_status_request);
    // Counted down by the timer about 18.2 times a second, so 55 gives roughly 3 seconds. An
    // answer needs at least 84 bytes.
    link_.tick_counter = 55;
    while (link_.tick_counter && link_.rx_count() <= 83) crt::relax();
    if (link_.rx_count() <= 83) return fail("\nNo response from Zolvan TORVALE UPS.\n\a");
    const char* answer = link_.serial_read(link_.rx_count());
    // The month stands at offsets 4 and 5 of the answer: " 7" skips the blank and gives 7, "12"
    // gives 1 * 10 + 2 = 12. Without a digit it stays 0 and the answer is refused.
    int month = 0;
    const char* m = answer + 4;
    while (*m == ' ') ++m;
    while (*m >= '0' && *m <= '9' && m < answer + 6) month = month * 10 + (*m++ - '0');
    if (!status_frame_valid(answer + 4) || month < 1) return fail("\nNot a Zolvan TORVALE UPS.\a\n");

    link_.serial_flush();
    send_unpaced(link_, ups_load_query_d16);
    link_.wait_seconds(1.0);
    const char* load = link_.serial_read(link_.rx_count());
    // status_command_ joins the status request and one load query: D16 if its reply held a percent
    // sign, D22 if not.
    std::strcpy(status_command_, ups_status_request);
    std::strcat(status_command_, std::strchr(load, '%') ? ups_load_query_d16 : ups_load_query_d22);
    return 0;
}

void resident::set_ups_clock() {
    crt::regs date, time;
    date.ah = 0x2A;
    crt::intdos(&date, &date);
    time.ah = 0x2C;
    crt::intdos(&time, &time);
    char text[48];
    // DOS returns month and day in DH and DL, hour and minute in CH and CL. The flush below drops
    // any reply.
    ups_clock_set_text(codes_, date.dh, date.dl, time.ch, time.cl, text, sizeof text);
    send_unpaced(link_, text);
    link_.wait_seconds(0.2);
    link_.serial_flush();
}

std::unique_ptr<pc::dos::program> make_program() { return std::make_unique<resident>(); }

}  // namespace gwlog
