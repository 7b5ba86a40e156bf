#pragma once
// DOS: drive C:, file handles and devices, the memory arena, program start and
// termination, terminate-and-stay-resident, the console, and the interrupts a DOS
// program relies on (20h-2Fh).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pc/bios/bios.h"
#include "pc/dos/drive.h"
#include "pc/dos/memory_arena.h"
#include "pc/dos/program.h"
#include "pc/dos/psp.h"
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
constexpr uint16_t psp_paragraphs = psp::size / 16;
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
    // The interrupt vectors and the 8259's mask when it started: what DOS puts
    // back for a hook the program leaves standing when it ends.
    std::vector<far_ptr> vectors_at_start;
    uint8_t irq_mask_at_start = 0xFF;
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
    // AH how the last program ended and AL its status, as INT 21h 4Dh returns them.
    int last_exit_code() const { return last_exit_code_; }

    // The BIOS DOS runs on, and its drive C:.
    bios& rom_bios() { return bios_; }
    drive& drive_c() { return drive_; }

    // DOS's memory blocks, which the shell and tests look into.
    memory_arena arena;

private:
    friend struct in_dos_scope;
    void int20(regs& r);
    void int21(regs& r);
    void int23(regs& r);
    void int24(regs& r);
    void int27(regs& r);
    void int29(regs& r);
    void int1b(regs& r);

    // INT 21h: one handler per function, looked up by AH (the table is in dos.cpp).
    using function = void (kernel::*)(regs&);
    static function int21_function(uint8_t ah);

    // Console (dos_console.cpp).
    void read_char_echoed_call(regs& r);  // 01h
    void write_char_call(regs& r);        // 02h
    void direct_console_call(regs& r);    // 06h
    void read_char_raw_call(regs& r);     // 07h
    void read_char_call(regs& r);         // 08h
    void write_string_call(regs& r);      // 09h
    void read_line_call(regs& r);         // 0Ah
    void input_status_call(regs& r);      // 0Bh
    void flush_input_call(regs& r);       // 0Ch
    // Drives, directories and names (dos_directories.cpp).
    void select_disk_call(regs& r);       // 0Eh
    void current_disk_call(regs& r);      // 19h
    void set_dta_call(regs& r);           // 1Ah
    void get_dta_call(regs& r);           // 2Fh
    void free_space_call(regs& r);        // 36h
    void make_directory_call(regs& r);    // 39h
    void remove_directory_call(regs& r);  // 3Ah
    void change_directory_call(regs& r);  // 3Bh
    void delete_call(regs& r);            // 41h
    void attributes_call(regs& r);        // 43h
    void current_directory_call(regs& r); // 47h
    void find_first_call(regs& r);        // 4Eh
    void find_next_call(regs& r);         // 4Fh
    void rename_call(regs& r);            // 56h
    void true_name_call(regs& r);         // 60h
    // Handles (dos_files.cpp).
    void create_call(regs& r);            // 3Ch
    void open_call(regs& r);              // 3Dh
    void close_call(regs& r);             // 3Eh
    void read_call(regs& r);              // 3Fh
    void write_call(regs& r);             // 40h
    void seek_call(regs& r);              // 42h
    void ioctl_call(regs& r);             // 44h
    void duplicate_call(regs& r);         // 45h
    void force_duplicate_call(regs& r);   // 46h
    void file_time_call(regs& r);         // 57h
    void create_new_call(regs& r);        // 5Bh
    // Memory and processes (dos_process.cpp).
    void terminate_call(regs& r);         // 00h
    void keep_call(regs& r);              // 31h
    void allocate_call(regs& r);          // 48h
    void free_call(regs& r);              // 49h
    void resize_call(regs& r);            // 4Ah
    void exec_call(regs& r);              // 4Bh
    void exit_call(regs& r);              // 4Ch
    void exit_code_call(regs& r);         // 4Dh
    void set_psp_call(regs& r);           // 50h
    void get_psp_call(regs& r);           // 51h, 62h
    // Vectors, clock, version and flags (dos.cpp).
    void set_vector_call(regs& r);        // 25h
    void get_date_call(regs& r);          // 2Ah
    void set_clock_call(regs& r);         // 2Bh, 2Dh
    void get_time_call(regs& r);          // 2Ch
    void version_call(regs& r);           // 30h
    void break_flag_call(regs& r);        // 33h
    void in_dos_address_call(regs& r);    // 34h
    void get_vector_call(regs& r);        // 35h

    // Files and devices.
    struct open_file;
    int open_handle(const std::string& path, uint8_t mode, bool create, uint8_t attributes, uint16_t& handle);
    int alloc_handle(int sft_index, uint16_t& handle);
    open_file* file_of(uint16_t handle);
    int close_handle(uint16_t handle);
    int read_handle(uint16_t handle, far_ptr buf, uint16_t count, uint16_t& done);
    int write_handle(uint16_t handle, far_ptr buf, uint16_t count, uint16_t& done);
    // A serial device's bytes through INT 14h; a byte that times out is a critical error.
    int read_serial(open_file& f, far_ptr buf, uint16_t count, uint16_t& done);
    int write_serial(open_file& f, far_ptr buf, uint16_t count, uint16_t& done);
    critical_action serial_error(const open_file& f, bool writing);
    // What a drive's refusal becomes: a write-protect error goes through INT 24h first.
    int disk_error(int err);
    // The write-protect critical error; its answer can only be fail (access denied) or abort.
    int write_protect();
    void disk_access(bool write);
    void close_all(uint16_t psp);
    void inherit_handles(uint16_t parent, uint16_t child);
    int resolve(uint32_t name_addr, std::string& canonical, bool wildcards = false);
    // Puts the search's next entry into its DTA; `at_end` when none is left.
    int next_found(uint32_t dta, int at_end);

    // Raises a critical error through INT 24h. `info` is AH as the handler gets it,
    // `code` DI's error code, `device` a character device's name (null for a disk).
    // Returns ignore, retry or fail (abort does not return).
    critical_action critical_error(uint8_t info, uint8_t code, const char* device);

    // Console output and input as DOS does them.
    void console_write(uint8_t c);
    void console_text(const char* s);
    // INT 16h AH=01h: a key waits in the BIOS buffer.
    bool key_available();
    uint16_t console_wait_key(bool breaks);
    void check_break();
    void do_break();
    // A key into AL for 01h, 07h and 08h; an extended key comes as 0, then its scan code.
    void read_char(regs& r, bool breaks, bool echoed);
    void line_input(far_ptr buffer);
    void console_read_line();
    void echo(uint8_t c);

    // A program's start, in its steps (dos_start.cpp). Each step that can fail
    // gives null or 0 with a DOS error.
    int start(const std::string& dos_path, const std::string& tail, bool shell, int& error);
    // The registered program a program file names; the file's canonical path.
    const program_info* find_program(const std::string& dos_path, std::string& canonical, int& error);
    // Its environment, its memory block with the PSP, and its run.
    run* load(const program_info& info, const std::string& path, uint16_t parent, const std::string& tail,
              int& error);
    uint16_t build_environment(uint16_t parent_env, const std::string& path, int& error);
    void build_psp(uint16_t seg, uint16_t paragraphs, uint16_t parent, uint16_t env, const std::string& tail);
    run& add_run(const program_info& info, uint16_t seg, uint16_t parent, const std::string& path,
                 uint16_t paragraphs);
    // The current program's PSP and DTA, kept while a child runs.
    struct program_context {
        uint16_t psp, dta_seg, dta_off;
    };
    program_context make_current(uint16_t psp);
    void restore(const program_context& was);
    // Its main, as the running program with InDOS down, then its libraries' exit
    // work: how it ended.
    program_exit run_main(run& r, std::vector<std::string> args);
    void run_exit_work(run& r, const program_exit& how);
    // Processes (dos_process.cpp).
    void terminate(run& r, const program_exit& how);
    // Puts back each vector that points into the ending program's memory.
    void unhook(run& r);
    void reap();
    void init_files();
    void retire(uint16_t psp);

    machine& machine_;
    bios& bios_;
    drive drive_;
    program_registry& programs_;
    code_area code_;
    std::string cwd_ = "\\";  // canonical
    bool break_checking_ = false;
    int last_exit_code_ = 0;
    uint16_t current_psp_ = 0;
    uint16_t dta_seg_ = 0, dta_off_ = psp::default_dta;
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
