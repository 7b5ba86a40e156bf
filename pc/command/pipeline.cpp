// Pipes and redirections. A redirection swaps one of the shell's standard handles
// (0 input, 1 output) in its PSP's handle table for the file, as DOS's COMMAND
// does with the duplicate and force-duplicate calls, so that a program started
// meanwhile inherits it; afterwards the saved handle is put back. A pipe is a
// temporary file on drive C: that one command writes and the next reads, removed
// when the line is done.
#include <string>
#include <vector>

#include "pc/command/interpreter.h"
#include "pc/crt/crt.h"
#include "pc/dos/dos.h"
#include "pc/machine/machine.h"

namespace pc::command {

namespace {


// A DOS call that is to happen whatever comes: one that a Ctrl-C pending with
// BREAK ON got in ahead of is made again. Only the PC's stop goes through.
regs surely(const regs& in) {
    for (;;) {
        regs r = in;
        try {
            crt::intdos(&r, &r);
            return r;
        } catch (const cancel_line&) {
        } catch (const dos::program_exit&) {
        }
    }
}

// Runs `body`, then `cleanup`, also when `body` gives up by Ctrl-C or an abort.
template <class Body, class Cleanup>
void with_cleanup(Body body, Cleanup cleanup) {
    try {
        body();
    } catch (const machine_stopped&) {
        throw;  // the PC ends: nothing is left to put back
    } catch (...) {
        cleanup();
        throw;
    }
    cleanup();
}

bool is_device(uint16_t handle) {
    regs r;
    r.ax = 0x4400;
    r.bx = handle;
    r = surely(r);
    return !r.carry() && (r.dx & 0x80);
}

// 3Dh, 3Ch or 5Bh on a name: the handle, or DOS's error code.
int open_call(uint8_t ah, uint8_t al, const std::string& name, uint16_t& handle) {
    regs r;
    r.cx = 0;
    int err = name_call(ah, al, name, r);
    if (!err) handle = r.ax;
    return err;
}

// ">>": written after what the file holds, over a Ctrl-Z that ends it.
int open_for_append(const std::string& name, uint16_t& handle) {
    int err = open_call(0x3D, 2, name, handle);
    if (err == dos::err_file_not_found) return open_call(0x3C, 0, name, handle);
    if (err || is_device(handle)) return err;
    regs r;
    r.ax = 0x4202;
    r.bx = handle;
    r.cx = 0xFFFF;
    r.dx = 0xFFFF;  // one byte before the end
    crt::intdos(&r, &r);
    if (r.carry()) return err;  // an empty file
    far_ptr b = scratch(0x7F0);  // clear of what dos_calls.cpp keeps in the transfer area
    r.ah = 0x3F;
    r.bx = handle;
    r.cx = 1;
    r.ds = b.seg;
    r.dx = b.off;
    crt::intdos(&r, &r);
    if (!r.carry() && r.ax == 1 && crt::peekb(b.seg, b.off) == ctrl_z) {
        r.ax = 0x4201;
        r.bx = handle;
        r.cx = 0xFFFF;
        r.dx = 0xFFFF;
        crt::intdos(&r, &r);
    }
    return err;
}

// A pipe's file: in the directory TEMP names, else the root of C:, under a name
// no file has yet.
bool create_pipe_file(std::string& name, uint16_t& handle) {
    std::string dir = trim(get_env("TEMP"));
    regs r;
    if (dir.empty() || name_call(0x43, 0, dir, r) || !(r.cx & dos::attr_directory)) dir = "C:\\";
    if (dir.back() != '\\') dir += '\\';
    for (int n = 1; n < 100; ++n) {
        name = dir + "%PIPE" + std::to_string(n) + ".$$$";
        int err = open_call(0x5B, 0, name, handle);
        if (!err) return true;
        if (err != dos::err_file_exists) return false;
    }
    return false;
}

// One standard handle taken over by an open file, and put back.
class standard_handle {
public:
    explicit standard_handle(uint16_t which) : which_(which) {}
    // Makes the open `handle` the standard one (closing it under its own number).
    bool take(uint16_t handle) {
        regs r;
        r.ah = 0x45;
        r.bx = which_;
        r = surely(r);
        if (r.carry()) {
            close_handle(handle);
            return false;
        }
        saved_ = r.ax;
        r.ah = 0x46;
        r.bx = handle;
        r.cx = which_;
        surely(r);
        r.ah = 0x3E;
        r.bx = handle;
        surely(r);
        return true;
    }
    void put_back() {
        if (saved_ < 0) return;
        regs r;
        r.ah = 0x46;
        r.bx = uint16_t(saved_);
        r.cx = which_;
        surely(r);
        r.ah = 0x3E;
        r.bx = uint16_t(saved_);
        surely(r);
        saved_ = -1;
    }

private:
    uint16_t which_;
    int saved_ = -1;
};

}  // namespace

void interpreter::execute(const std::string& line) {
    std::vector<pipeline_stage> stages;
    if (!split_pipeline(line, stages)) {
        out("Syntax error\r\n");
        return;
    }
    if (stages.size() == 1 && stages[0].input.empty() && stages[0].output.empty()) run_command(stages[0].command);
    else run_pipeline(stages);
}

void interpreter::run_pipeline(const std::vector<pipeline_stage>& stages) {
    std::vector<std::string> pipe_files;
    auto remove_pipe_files = [&] {
        for (const std::string& f : pipe_files) {
            regs r;
            name_call(0x41, 0, f, r);
        }
    };
    with_cleanup(
        [&] {
            std::string from_pipe;
            for (size_t i = 0; i < stages.size(); ++i) {
                const pipeline_stage& s = stages[i];
                // The handles this stage reads and writes, opened before it runs;
                // whatever cannot be opened stops the line with DOS's message.
                std::vector<uint16_t> opened;
                auto give_up = [&](const char* message) {
                    for (uint16_t h : opened) close_handle(h);
                    out(message);
                };
                int input = -1, output = -1;
                uint16_t h = 0;
                std::string to_pipe;
                if (i + 1 < stages.size()) {
                    if (!create_pipe_file(to_pipe, h)) return give_up("Intermediate file error during pipe\r\n");
                    pipe_files.push_back(to_pipe);
                    opened.push_back(h);
                    output = h;
                }
                if (!s.input.empty()) {
                    if (open_call(0x3D, 0, s.input, h)) return give_up("File not found\r\n");
                    opened.push_back(h);
                    input = h;
                } else if (!from_pipe.empty()) {
                    if (open_call(0x3D, 0, from_pipe, h)) return give_up("Intermediate file error during pipe\r\n");
                    opened.push_back(h);
                    input = h;
                }
                if (!s.output.empty()) {
                    int err = s.append ? open_for_append(s.output, h) : open_call(0x3C, 0, s.output, h);
                    if (err) return give_up("File creation error\r\n");
                    if (output >= 0) close_handle(uint16_t(output));  // the pipe goes on empty
                    opened.push_back(h);
                    output = h;
                }
                standard_handle in(0), out_handle(1);
                bool short_write = false;
                with_cleanup(
                    [&] {
                        bool taken = input < 0 || in.take(uint16_t(input));
                        if (taken && output >= 0) taken = out_handle.take(uint16_t(output));
                        else if (output >= 0) close_handle(uint16_t(output));
                        if (!taken) {
                            out("Too many files open\r\n");
                            return;
                        }
                        unsigned before = short_writes();
                        run_command(s.command);
                        short_write = output >= 0 && short_writes() != before && !is_device(1);
                    },
                    [&] {
                        out_handle.put_back();
                        in.put_back();
                    });
                if (short_write) out("Insufficient disk space\r\n");
                from_pipe = to_pipe;
            }
        },
        remove_pipe_files);
}

}  // namespace pc::command
