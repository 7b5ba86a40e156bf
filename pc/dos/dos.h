#pragma once
// DOS: drive C:, file handles and devices, the memory arena, program start and
// termination, terminate-and-stay-resident, the console, and the interrupts a DOS
// program relies on (20h-2Fh).
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pc/bios/bios.h"
#include "pc/dos/drive.h"
#include "pc/dos/memory_arena.h"
#include "pc/dos/program.h"
#include "pc/machine/machine.h"

namespace pc::dos {

struct dos_config {
    std::string drive_dir;
    bool read_only = false;  // every write to drive C: is refused as a write-protect error
};

// Where DOS keeps its data and code in low memory.
constexpr uint16_t dos_data_segment = 0x0060;
constexpr uint16_t critical_flag_offset = 0x0000;  // the byte before InDOS, as DOS lays them out
constexpr uint16_t in_dos_offset = 0x0001;
constexpr uint16_t dos_code_segment = 0x0070;
constexpr uint16_t arena_first = 0x0100;

// A program's image: the PSP, its stubs (native handlers' far addresses), a
// transfer buffer for its runtime's file I/O, then stack and data.
constexpr uint16_t psp_paragraphs = 0x10;
constexpr uint16_t stub_area_offset = 0x100, stub_area_size = 0x200;
constexpr uint16_t transfer_offset = 0x300, transfer_size = 0x800;
// Then the program's static data that others address by far pointer (a
// resident's status record, its macro area), and above it the stack.
constexpr uint16_t static_data_offset = transfer_offset + transfer_size;
constexpr uint16_t stack_size = 0x800;
constexpr uint16_t min_image_paragraphs = (static_data_offset + stack_size) / 16;

// What a runtime library keeps per run: the C runtime's streams, the graphics
// library's state, the kit's. Each library subclasses it once; a run holds one
// of each kind, made by the library's first call in the run and gone with it.
class run_extension {
public:
    virtual ~run_extension() = default;
    // The program ends (or stays resident): still inside its own run.
    virtual void at_exit() {}
};

struct run {
    uint16_t psp = 0;
    uint16_t parent = 0;
    std::string path;  // full DOS path, upper case
    std::unique_ptr<program> prog;
    code_area code;
    bool resident = false;
    uint16_t image_paragraphs = 0;
    uint16_t static_data_used = 0;  // bytes taken from static_data_offset on
    std::vector<std::unique_ptr<run_extension>> extensions;  // in the order they were made

    // The run's extension of kind T, made on first use.
    template <class T>
    T& extension() {
        for (auto& e : extensions)
            if (auto* mine = dynamic_cast<T*>(e.get())) return *mine;
        extensions.push_back(std::make_unique<T>());
        return static_cast<T&>(*extensions.back());
    }
};

class kernel {
public:
    kernel(machine& m, bios& b, program_registry& programs, const dos_config& cfg);
    ~kernel();

    void install();

    // Starts a program file with a command tail and waits for it: the exit status,
    // or -1 with a DOS error code (file not found, not a program, no memory).
    int exec(const std::string& dos_path, const std::string& tail, int& error);
    // The primary command interpreter's run: it has no parent to return to.
    int exec_shell(const std::string& dos_path, const std::string& tail, int& error);

    // The run whose code is executing (the innermost on the stack), or null.
    run* running();
    run* run_at(uint16_t psp);
    uint16_t current_psp() const { return current_psp_; }

    machine& m;
    bios& b;
    drive c;
    memory_arena arena;
    std::string cwd = "\\";  // canonical
    std::string read_only_reason;

    uint8_t in_dos() const;
    bool break_checking = false;
    int last_exit_code = 0;  // AL and AH as INT 21h/4Dh returns them

    // Raises a critical error through INT 24h. `info` is AH as the handler gets it,
    // `code` DI's error code, `device` a character device's name (null for a disk).
    // Returns 0 ignore, 1 retry, 3 fail (abort does not return).
    int critical_error(uint8_t info, uint8_t code, const char* device);

    // Console output and input as DOS does them (used by the runtime and the shell).
    void console_write(uint8_t c);
    uint16_t console_wait_key(bool check_break);
    void check_break();
    void do_break();

private:
    friend struct in_dos_scope;
    void int20(regs& r);
    void int21(regs& r);
    void int23(regs& r);
    void int24(regs& r);
    void int27(regs& r);
    void int29(regs& r);
    void int1b(regs& r);

    // INT 21h by group.
    bool console_call(regs& r);
    bool file_call(regs& r);
    bool memory_call(regs& r);
    bool process_call(regs& r);
    bool misc_call(regs& r);

    // Files and devices.
    struct open_file;
    int open_handle(const std::string& path, uint8_t mode, bool create, uint8_t attributes, uint16_t& handle);
    int alloc_handle(int sft_index, uint16_t& handle);
    open_file* file_of(uint16_t handle);
    int close_handle(uint16_t handle);
    int read_handle(uint16_t handle, far_ptr buf, uint16_t count, uint16_t& done);
    int write_handle(uint16_t handle, far_ptr buf, uint16_t count, uint16_t& done);
    int write_protect(const char* what);
    void disk_access(bool write);
    void close_all(uint16_t psp);
    void inherit_handles(uint16_t parent, uint16_t child);
    int resolve(uint32_t name_addr, std::string& canonical, bool wildcards = false);

    // Console.
    void line_input(far_ptr buffer);
    void console_read_line();
    void echo(uint8_t c);

    // Processes.
    int start(const std::string& dos_path, const std::string& tail, bool shell, int& error);
    uint16_t build_environment(uint16_t parent_env, const std::string& path, int& error);
    void terminate(run& r, const program_exit& how);
    void reap();
    void init_files();
    void retire(uint16_t psp);

    program_registry& programs_;
    dos_config cfg_;
    code_area code_;
    uint16_t current_psp_ = 0;
    uint16_t dta_seg_ = 0, dta_off_ = 0x80;
    bool break_pending_ = false;
    uint8_t pending_scan_ = 0;  // the second half of an extended key read by 01h/07h/08h
    std::vector<std::unique_ptr<run>> runs_;
    std::vector<std::unique_ptr<run>> retiring_;
    std::vector<std::unique_ptr<open_file>> sft_;
    std::string console_line_;  // what a read of CON has left over
    // Searches in progress, by the linear address of their DTA, as DOS keeps a
    // search in its DTA: each level of a tree walk has its own.
    struct find_state;
    std::map<uint32_t, std::unique_ptr<find_state>> finds_;
};

}  // namespace pc::dos
