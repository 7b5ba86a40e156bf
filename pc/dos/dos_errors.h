#pragma once
// DOS's error numbers, in one place: what INT 21h returns in AX with carry set,
// and what INT 24h is handed when a disk or device fails.
#include <cstdint>

namespace pc::dos {

// INT 21h errors.
enum : int {
    err_none = 0x00,
    err_invalid_function = 0x01,
    err_file_not_found = 0x02,
    err_path_not_found = 0x03,
    err_too_many_open = 0x04,
    err_access_denied = 0x05,
    err_invalid_handle = 0x06,
    err_insufficient_memory = 0x08,
    err_invalid_block = 0x09,
    err_bad_format = 0x0B,  // a program file that names no program
    err_invalid_drive = 0x0F,
    err_current_directory = 0x10,  // rmdir of the current directory
    err_no_more_files = 0x12,
    // A critical error's code plus 13h is the error DOS reports for it.
    err_write_protect = 0x13,
    err_seek = 0x19,
    err_write_fault = 0x1D,
    err_read_fault = 0x1E,
    err_file_exists = 0x50,  // create-new over a file that is there
};

// The error code INT 24h gets in DI.
enum : uint8_t {
    critical_write_protect = 0x00,
    critical_not_ready = 0x02,
    critical_out_of_paper = 0x09,
    critical_write_fault = 0x0A,
    critical_read_fault = 0x0B,
};
static_assert(err_write_protect == 0x13 + critical_write_protect);
static_assert(err_write_fault == 0x13 + critical_write_fault);
static_assert(err_read_fault == 0x13 + critical_read_fault);

// What INT 24h gets in AH: how the failing access went and which answers it allows.
enum : uint8_t {
    critical_writing = 0x01,
    critical_fail_allowed = 0x08,
    critical_retry_allowed = 0x10,
    critical_ignore_allowed = 0x20,
    critical_device = 0x80,  // a character device, not a disk
};

// The answers INT 24h gives in AL.
enum critical_action : uint8_t {
    critical_ignore = 0,
    critical_retry = 1,
    critical_abort = 2,
    critical_fail = 3,
};

}  // namespace pc::dos
