// File handles and devices: the system file table, each program's handle table in
// its PSP, and the INT 21h functions that work on handles.
#include "pc/dos/dos.h"
#include "pc/dos/dos_internal.h"

namespace pc::dos {

namespace {
// The table has a fixed length and is shared by all programs, the three devices of init_files
// included. A PSP slot holds an index into it as one byte with 0xFF for "closed", so the size must
// stay below 255.
constexpr size_t sft_size = 40;

// DOS's devices answer to their name in any directory, with any extension.
bool device_name(const std::string& canonical, std::string& device) {
    // Without a backslash rfind gives npos, and npos + 1 wraps to 0, so the whole string is taken.
    std::string base = canonical.substr(canonical.rfind('\\') + 1);
    // Cutting at the first dot makes \DIR\CON.TXT come out as CON. The match below is exact, so
    // the path must already be in upper case.
    base = base.substr(0, base.find('.'));
    for (const char* d : {"CON", "PRN", "LPT1", "LPT2", "LPT3", "NUL", "AUX", "COM1", "COM2", "COM3", "COM4"}) {
        if (base == d) {
            device = d;
            return true;
        }
    }
    return false;
}

}  // namespace

bool names_a_device(const std::string& canonical) {
    std::string device;
    return device_name(canonical, device);
}

namespace {

// Both 2 and 3 open for reading and writing; open_handle has already masked off the higher bits.
file_access access_of(uint8_t mode) {
    return mode == 0 ? file_access::read : mode == 1 ? file_access::write : file_access::both;
}
}  // namespace

// The order matters: inherit_handles gives a program without a parent entry 0 for handles 0 to 2,
// entry 1 for handle 3 and entry 2 for handle 4. Reference counts start at 0 and rise as handle
// tables take the entries up.
void kernel::init_files() {
    using kind = open_file::kind;
    sft_.clear();
    sft_.resize(sft_size);
    sft_[0] = std::make_unique<open_file>(open_file{.type = kind::con, .mode = 2});
    sft_[1] = std::make_unique<open_file>(open_file{.type = kind::com, .mode = 2, .device = "AUX"});
    sft_[2] = std::make_unique<open_file>(open_file{.type = kind::prn, .mode = 1});
}

// Sends a one-sector read or write for the first hard disk through INT 13h. The registers that
// come back are dropped, so a caller learns nothing of success or failure.
void kernel::disk_access(bool write) {
    regs r;
    r.ah = write ? 0x03 : 0x02;
    r.al = 1;
    r.dl = 0x80;
    machine_.interrupt(0x13, r);
}

// Whatever answer ends the loop, the program sees access denied (05h) and not the write-protect
// number 13h.
int kernel::write_protect() {
    // Fail or retry, never ignore: the write cannot have happened. A retry asks
    // again, as a write-protected drive stays write-protected.
    uint8_t info = critical_writing | critical_fail_allowed | critical_retry_allowed;
    while (critical_error(info, critical_write_protect, nullptr) == critical_retry) {
    }
    return err_access_denied;
}

// Only a write-protect error raises the critical error; other results, err_none included, pass
// through unchanged.
int kernel::disk_error(int err) { return err == err_write_protect ? write_protect() : err; }

// Takes the lowest free slot of the current program, so closing handle 1 and then duplicating
// another puts the copy at 1 if handle 0 is in use. The entry at sft_index must already be filled,
// since its count is raised here; on failure nothing has changed.
int kernel::alloc_handle(int sft_index, uint16_t& handle) {
    for (int h = 0; h < psp::handle_slots; ++h) {
        uint32_t slot = lin(current_psp_, uint16_t(psp::handles + h));
        if (machine_.mem.read8(slot) == 0xFF) {
            machine_.mem.write8(slot, uint8_t(sft_index));
            sft_[sft_index]->refs++;
            handle = uint16_t(h);
            return err_none;
        }
    }
    return err_too_many_open;
}

// The pointer belongs to sft_ and dies when close_handle drops the last reference, so don't keep
// it across a close.
kernel::open_file* kernel::file_of(uint16_t handle) {
    if (handle >= psp::handle_slots || !current_psp_) return nullptr;
    uint8_t idx = machine_.mem.read8(lin(current_psp_, uint16_t(psp::handles + handle)));
    // The index comes from the program's own memory and may hold anything. A closed slot's 0xFF is
    // 255, beyond the 40 entries, so this test catches it too.
    if (idx >= sft_.size() || !sft_[idx]) return nullptr;
    return sft_[idx].get();
}

// A free table entry is found before the disk is touched, so a full table creates no file. The
// entry has no references until alloc_handle succeeds.
int kernel::open_handle(const std::string& path, uint8_t mode, bool create, uint8_t attributes,
                        uint16_t& handle) {
    std::string device;
    int slot = -1;
    for (size_t i = 0; i < sft_.size(); ++i)
        if (!sft_[i]) {
            slot = int(i);
            break;
        }
    if (slot < 0) return err_too_many_open;
    auto f = std::make_unique<open_file>();
    // A created file is open both ways. For an open, the low two bits are the access mode and the
    // rest are ignored.
    f->mode = create ? 2 : uint8_t(mode & 3);
    // Devices are tested before the drive is asked, so creating \DIR\NUL opens the device and
    // makes no file.
    if (device_name(path, device)) {
        if (device == "CON") f->type = open_file::kind::con;
        else if (device == "NUL") f->type = open_file::kind::nul;
        else if (device == "AUX" || device.starts_with("COM")) {
            f->type = open_file::kind::com;
            // The fourth character gives the unit counted from 0: COM3 is '3' - '1' = 2.
            f->unit = device == "AUX" ? 0 : device[3] - '1';  // AUX is COM1
            f->device = device;
        } else {
            f->type = open_file::kind::prn;
            f->unit = device == "PRN" ? 0 : device[3] - '1';
        }
    } else {
        int err = create ? drive_.create(path, attributes, f->disk_file)
                         : drive_.open(path, access_of(f->mode), f->disk_file);
        if (err) return disk_error(err);
    }
    // The entry must be in the table before alloc_handle, which reaches it by index to raise its
    // count.
    sft_[slot] = std::move(f);
    int err = alloc_handle(slot, handle);
    if (err) {
        // With no handle pointing at the entry, close_handle could not give it back; left here, it
        // would stay taken.
        drive_.close_unused(sft_[slot]->disk_file);
        sft_[slot].reset();
    }
    return err;
}

// Frees the slot at once but the entry only with its last reference. If a child inherited a file,
// its count is 2; the child's close leaves 1 and the parent can go on using it.
int kernel::close_handle(uint16_t handle) {
    open_file* f = file_of(handle);
    if (!f) return err_invalid_handle;
    uint32_t slot = lin(current_psp_, uint16_t(psp::handles + handle));
    uint8_t idx = machine_.mem.read8(slot);
    machine_.mem.write8(slot, 0xFF);
    if (--f->refs <= 0) {
        // A device opened by name takes an entry too, and gives it back here.
        if (f->type == open_file::kind::file) drive_.close(f->disk_file);
        sft_[idx].reset();
    }
    return err_none;
}

// file_of and close_handle look only at current_psp_, so the program being ended is made current
// for the loop and the former one put back.
void kernel::close_all(uint16_t psp_seg) {
    uint16_t saved = current_psp_;
    current_psp_ = psp_seg;
    for (uint16_t h = 0; h < psp::handle_slots; ++h)
        if (file_of(h)) close_handle(h);
    current_psp_ = saved;
}

// Parent and child share table entries, not copies of them, so a file position moved by one is
// moved for the other.
void kernel::inherit_handles(uint16_t parent, uint16_t child) {
    for (int h = 0; h < psp::handle_slots; ++h) {
        uint8_t idx = parent ? machine_.mem.read8(lin(parent, uint16_t(psp::handles + h))) : 0xFF;
        if (!parent) idx = h < 3 ? 0 : h == 3 ? 1 : h == 4 ? 2 : 0xFF;  // CON CON CON AUX PRN
        // An unusable index is written out as 0xFF. build_psp has zeroed the child's PSP, and a
        // slot left at 0 would name entry 0.
        if (idx < sft_.size() && sft_[idx]) sft_[idx]->refs++;
        else idx = 0xFF;
        machine_.mem.write8(lin(child, uint16_t(psp::handles + h)), idx);
    }
}

int kernel::read_handle(uint16_t handle, far_ptr buf, uint16_t count, uint16_t& done) {
    done = 0;
    open_file* f = file_of(handle);
    if (!f) return err_invalid_handle;
    switch (f->type) {
    case open_file::kind::nul:
    // No bytes and no error, which a program reads as end of file.
    case open_file::kind::prn:
        return err_none;
    case open_file::kind::com:
        return read_serial(*f, buf, count, done);
    case open_file::kind::con:
        // A new line is asked for only when the last one is used up. A line of 10 characters read
        // 4 at a time comes as 4, 4 and 2.
        if (console_line_.empty()) console_read_line();
        while (done < count && !console_line_.empty()) {
            machine_.mem.write8(buf + done, uint8_t(console_line_[0]));
            console_line_.erase(0, 1);
            ++done;
        }
        return err_none;
    case open_file::kind::file:
        break;
    }
    if (f->mode == 1) return err_access_denied;
    std::vector<uint8_t> data(count);
    if (int err = drive_.read(f->disk_file, data.data(), count, done)) return err;
    // Only the bytes really read are stored; after a short read the rest of the program's buffer
    // is untouched.
    machine_.mem.write_block(buf.linear(), data.data(), done);
    return err_none;
}

int kernel::write_handle(uint16_t handle, far_ptr buf, uint16_t count, uint16_t& done) {
    done = 0;
    open_file* f = file_of(handle);
    if (!f) return err_invalid_handle;
    switch (f->type) {
    case open_file::kind::nul:
        done = count;
        return err_none;
    case open_file::kind::con:
        // Console output is where DOS looks for Ctrl-C even with BREAK OFF, so a
        // long listing can be stopped.
        check_break();
        for (; done < count; ++done) console_write(machine_.mem.read8(buf + done));
        return err_none;
    case open_file::kind::prn:
        // A retry leaves done where it is, so the same byte is sent again.
        for (; done < count;) {
            regs r;
            r.ah = 0x00;
            r.al = machine_.mem.read8(buf + done);
            r.dx = uint16_t(f->unit);
            machine_.interrupt(0x17, r);
            if (!(r.ah & (lpt_timeout | lpt_io_error | lpt_out_of_paper))) {
                ++done;
                continue;
            }
            // Out of paper wins when several status bits are set; a timeout or I/O error counts as
            // not ready.
            uint8_t code = (r.ah & lpt_out_of_paper) ? critical_out_of_paper : critical_not_ready;
            uint8_t info = critical_device | critical_ignore_allowed | critical_retry_allowed |
                           critical_fail_allowed | critical_writing;
            critical_action action = critical_error(info, code, "PRN     ");
            if (action == critical_fail) return err_access_denied;
            if (action == critical_ignore) ++done;  // the byte is dropped
        }
        return err_none;
    case open_file::kind::com:
        return write_serial(*f, buf, count, done);
    case open_file::kind::file:
        break;
    }
    if (f->mode == 0) return err_access_denied;
    // A write of nothing cuts the file at the current position.
    if (count == 0) return disk_error(drive_.truncate(f->disk_file));
    std::vector<uint8_t> data(count);
    machine_.mem.read_block(buf.linear(), data.data(), count);
    // A write-protected drive lets the file open and meets its writes with the
    // critical error, as DOS does.
    return disk_error(drive_.write(f->disk_file, data.data(), count, done));
}

void kernel::create_call(regs& r) {
    std::string path;
    uint16_t h = 0;
    int err = resolve(far_ptr{r.ds, r.dx}.linear(), path);
    if (!err) err = open_handle(path, 2, true, uint8_t(r.cx), h);
    // set_error leaves AX alone when err is zero, so the handle stands; after a failure it puts
    // the error there.
    if (!err) r.ax = h;
    set_error(r, err);
}

void kernel::create_new_call(regs& r) {
    std::string path;
    uint16_t h = 0;
    int err = resolve(far_ptr{r.ds, r.dx}.linear(), path);
    // This has to come before open_handle, which makes the file itself.
    if (!err && drive_.exists(path)) err = err_file_exists;
    if (!err) err = open_handle(path, 2, true, uint8_t(r.cx), h);
    if (!err) r.ax = h;
    set_error(r, err);
}

void kernel::open_call(regs& r) {
    std::string path;
    uint16_t h = 0;
    int err = resolve(far_ptr{r.ds, r.dx}.linear(), path);
    if (!err) err = open_handle(path, r.al, false, 0, h);
    if (!err) r.ax = h;
    set_error(r, err);
}

void kernel::close_call(regs& r) { set_error(r, close_handle(r.bx)); }

void kernel::read_call(regs& r) {
    uint16_t done = 0;
    int err = read_handle(r.bx, far_ptr{r.ds, r.dx}, r.cx, done);
    // AX may be less than CX, and is 0 at the end of a file. On an error the count is lost, as AX
    // carries the error.
    if (!err) r.ax = done;
    set_error(r, err);
}

void kernel::write_call(regs& r) {
    uint16_t done = 0;
    int err = write_handle(r.bx, far_ptr{r.ds, r.dx}, r.cx, done);
    if (!err) r.ax = done;
    set_error(r, err);
}

void kernel::seek_call(regs& r) {
    open_file* f = file_of(r.bx);
    if (!f) return set_error(r, err_invalid_handle);
    // A device has no position: a seek on it succeeds and reports 0.
    if (f->type != open_file::kind::file) {
        r.ax = r.dx = 0;
        return;
    }
    seek_from from = r.al == 0 ? seek_from::start : r.al == 1 ? seek_from::current : seek_from::end;
    int64_t position = 0;
    // CX:DX is one signed 32-bit offset: FFFFh:FFFEh is -2, which with AL = 1 steps back two
    // bytes.
    if (int err = drive_.seek(f->disk_file, int32_t((uint32_t(r.cx) << 16) | r.dx), from, position))
        return set_error(r, err);
    // The new position goes back in halves: 12345h gives AX = 2345h and DX = 1.
    r.ax = uint16_t(position);
    r.dx = uint16_t(position >> 16);
}

void kernel::ioctl_call(regs& r) {
    open_file* f = file_of(r.bx);
    // The subfunctions handled below need an open handle, and 0 reads through f. Any other AL is
    // an invalid function, even with a bad handle.
    if ((r.al <= 1 || r.al == 6 || r.al == 7) && !f) return set_error(r, err_invalid_handle);
    switch (r.al) {
    case 0x00:  // device information
        // Bit 7 tells a device from a file: it is set in the four device values and clear in the
        // last.
        r.dx = f->type == open_file::kind::con   ? 0x80D3
               : f->type == open_file::kind::nul ? 0x8084
               : f->type == open_file::kind::prn ? 0xA0C0
               : f->type == open_file::kind::com ? 0x80C0
                                                 : 0x0002;
        return;
    case 0x01:
        return;
    case 0x06:  // input and output status: always ready
    case 0x07:
        r.al = 0xFF;
        return;
    default:
        set_error(r, err_invalid_function);
    }
}

// Both handles name one table entry, so they share its position and mode; alloc_handle counts the
// new reference.
void kernel::duplicate_call(regs& r) {
    if (!file_of(r.bx)) return set_error(r, err_invalid_handle);
    uint8_t idx = machine_.mem.read8(lin(current_psp_, uint16_t(psp::handles + r.bx)));
    uint16_t h = 0;
    int err = alloc_handle(idx, h);
    if (!err) r.ax = h;
    set_error(r, err);
}

void kernel::force_duplicate_call(regs& r) {
    open_file* f = file_of(r.bx);
    if (!f) return set_error(r, err_invalid_handle);
    uint8_t idx = machine_.mem.read8(lin(current_psp_, uint16_t(psp::handles + r.bx)));
    if (r.cx >= psp::handle_slots) return set_error(r, err_invalid_handle);
    // Closing CX first would free the very file BX names.
    if (r.cx == r.bx) return;
    // Even if CX already shares BX's entry, BX's own reference keeps it alive, so f and idx stay
    // valid after this close.
    if (file_of(r.cx)) close_handle(r.cx);
    machine_.mem.write8(lin(current_psp_, uint16_t(psp::handles + r.cx)), idx);
    // The slot is chosen by the caller, so alloc_handle is not used and the reference is counted
    // by hand.
    f->refs++;
}

void kernel::file_time_call(regs& r) {
    open_file* f = file_of(r.bx);
    if (!f || f->type != open_file::kind::file) return set_error(r, err_invalid_handle);
    // The date goes to DX and the time to CX, in that order of arguments.
    if (r.al == 0) drive_.modified(f->disk_file, r.dx, r.cx);
}

}  // namespace pc::dos
