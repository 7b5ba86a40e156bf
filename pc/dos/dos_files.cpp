// File handles, devices and directories (INT 21h 0Eh-5Bh file group).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "pc/dos/dos.h"
#include "pc/dos/dos_internal.h"

namespace pc::dos {

namespace {
constexpr size_t sft_size = 40;

uint32_t lin(uint16_t seg, uint16_t off) { return far_ptr{seg, off}.linear(); }

// DOS's devices answer to their name in any directory, with any extension.
bool device_name(const std::string& canonical, std::string& device) {
    std::string base = canonical.substr(canonical.rfind('\\') + 1);
    base = base.substr(0, base.find('.'));
    for (const char* d : {"CON", "PRN", "LPT1", "LPT2", "LPT3", "NUL", "AUX"}) {
        if (base == d) {
            device = d;
            return true;
        }
    }
    return false;
}
}  // namespace

void kernel::init_files() {
    sft_.clear();
    sft_.resize(sft_size);
    sft_[0] = std::make_unique<open_file>(open_file{open_file::kind::con, -1, 2, 0, 0, "CON"});
    sft_[1] = std::make_unique<open_file>(open_file{open_file::kind::nul, -1, 2, 0, 0, "AUX"});
    sft_[2] = std::make_unique<open_file>(open_file{open_file::kind::prn, -1, 1, 0, 0, "PRN"});
}

int kernel::resolve(uint32_t name_addr, std::string& canonical, bool wildcards) {
    std::string name = m.mem.read_string(name_addr, 128);
    return c.canonical(name, cwd, canonical, wildcards);
}

void kernel::disk_access(bool write) {
    regs r;
    r.ah = write ? 0x03 : 0x02;
    r.al = 1;
    r.dl = 0x80;
    m.interrupt(0x13, r);
}

int kernel::write_protect(const char* what) {
    (void)what;
    // Fail or retry, never ignore: the write cannot have happened. A retry asks
    // again, as a write-protected drive stays write-protected.
    while (critical_error(0x19, 0x00, nullptr) == 1) {
    }
    return err_access_denied;
}

int kernel::alloc_handle(int sft_index, uint16_t& handle) {
    for (int h = 0; h < psp::handle_slots; ++h) {
        uint32_t slot = lin(current_psp_, uint16_t(psp::handles + h));
        if (m.mem.read8(slot) == 0xFF) {
            m.mem.write8(slot, uint8_t(sft_index));
            sft_[sft_index]->refs++;
            handle = uint16_t(h);
            return err_none;
        }
    }
    return err_too_many_open;
}

kernel::open_file* kernel::file_of(uint16_t handle) {
    if (handle >= psp::handle_slots || !current_psp_) return nullptr;
    uint8_t idx = m.mem.read8(lin(current_psp_, uint16_t(psp::handles + handle)));
    if (idx >= sft_.size() || !sft_[idx]) return nullptr;
    return sft_[idx].get();
}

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
    f->mode = create ? 2 : uint8_t(mode & 3);
    f->path = path;
    if (device_name(path, device)) {
        if (device == "CON") f->type = open_file::kind::con;
        else if (device == "NUL" || device == "AUX") f->type = open_file::kind::nul;
        else {
            f->type = open_file::kind::prn;
            f->printer = device == "PRN" ? 0 : device[3] - '1';
        }
    } else {
        std::string host;
        int err = c.host_path(path, !create, host);
        if (err) return err;
        struct stat st {};
        bool exists = ::stat(host.c_str(), &st) == 0;
        if (exists && S_ISDIR(st.st_mode)) return err_access_denied;
        bool writing = create || f->mode != 0;
        bool read_only_file = exists && !(st.st_mode & S_IWUSR);
        if (writing && (cfg_.read_only || (read_only_file && !create))) {
            if (int e = write_protect(path.c_str())) return e;
        }
        if (create && read_only_file) return err_access_denied;
        int flags = O_CLOEXEC | (f->mode == 0 ? O_RDONLY : f->mode == 1 ? O_WRONLY : O_RDWR);
        if (create) flags = O_CLOEXEC | O_RDWR | O_CREAT | O_TRUNC;
        if (read_only_file && !create) flags = (flags & ~(O_WRONLY | O_RDWR)) | O_RDONLY;
        disk_access(create);
        f->fd = ::open(host.c_str(), flags, (attributes & attr_read_only) ? 0444 : 0644);
        if (f->fd < 0) return errno == ENOENT ? err_file_not_found : err_access_denied;
    }
    sft_[slot] = std::move(f);
    int err = alloc_handle(slot, handle);
    if (err) {
        if (sft_[slot]->fd >= 0) ::close(sft_[slot]->fd);
        sft_[slot].reset();
    }
    return err;
}

int kernel::close_handle(uint16_t handle) {
    open_file* f = file_of(handle);
    if (!f) return err_invalid_handle;
    uint32_t slot = lin(current_psp_, uint16_t(psp::handles + handle));
    uint8_t idx = m.mem.read8(slot);
    m.mem.write8(slot, 0xFF);
    if (--f->refs <= 0) {
        // A device opened by name takes an entry too, and gives it back here.
        if (f->type == open_file::kind::file) {
            disk_access(true);
            ::close(f->fd);
        }
        sft_[idx].reset();
    }
    return err_none;
}

void kernel::close_all(uint16_t psp_seg) {
    uint16_t saved = current_psp_;
    current_psp_ = psp_seg;
    for (uint16_t h = 0; h < psp::handle_slots; ++h)
        if (file_of(h)) close_handle(h);
    current_psp_ = saved;
}

void kernel::inherit_handles(uint16_t parent, uint16_t child) {
    for (int h = 0; h < psp::handle_slots; ++h) {
        uint8_t idx = parent ? m.mem.read8(lin(parent, uint16_t(psp::handles + h))) : 0xFF;
        if (!parent) idx = h < 3 ? 0 : h == 3 ? 1 : h == 4 ? 2 : 0xFF;  // CON CON CON AUX PRN
        if (idx < sft_.size() && sft_[idx]) sft_[idx]->refs++;
        else idx = 0xFF;
        m.mem.write8(lin(child, uint16_t(psp::handles + h)), idx);
    }
}

int kernel::read_handle(uint16_t handle, far_ptr buf, uint16_t count, uint16_t& done) {
    done = 0;
    open_file* f = file_of(handle);
    if (!f) return err_invalid_handle;
    switch (f->type) {
    case open_file::kind::nul:
    case open_file::kind::prn:
        return err_none;
    case open_file::kind::con:
        if (console_line_.empty()) console_read_line();
        while (done < count && !console_line_.empty()) {
            m.mem.write8(buf + done, uint8_t(console_line_[0]));
            console_line_.erase(0, 1);
            ++done;
        }
        return err_none;
    case open_file::kind::file:
        break;
    }
    if (f->mode == 1) return err_access_denied;
    disk_access(false);
    std::vector<uint8_t> data(count);
    ssize_t n = ::read(f->fd, data.data(), count);
    if (n < 0) return err_access_denied;
    m.mem.write_block(buf.linear(), data.data(), size_t(n));
    done = uint16_t(n);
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
        for (; done < count; ++done) console_write(m.mem.read8(buf + done));
        return err_none;
    case open_file::kind::prn:
        for (; done < count;) {
            regs r;
            r.ah = 0x00;
            r.al = m.mem.read8(buf + done);
            r.dx = uint16_t(f->printer);
            m.interrupt(0x17, r);
            if (!(r.ah & (lpt_timeout | lpt_io_error | lpt_out_of_paper))) {
                ++done;
                continue;
            }
            uint8_t code = (r.ah & lpt_out_of_paper) ? 0x09 : 0x02;  // out of paper, not ready
            int action = critical_error(0xB9, code, "PRN     ");
            if (action == 3) return err_access_denied;
            if (action == 0) ++done;  // ignore: the byte is dropped
        }
        return err_none;
    case open_file::kind::file:
        break;
    }
    if (f->mode == 0) return err_access_denied;
    disk_access(true);
    if (count == 0) {
        // A write of nothing cuts the file at the current position.
        off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
        return ::ftruncate(f->fd, pos) == 0 ? err_none : err_access_denied;
    }
    std::vector<uint8_t> data(count);
    m.mem.read_block(buf.linear(), data.data(), count);
    ssize_t n = ::write(f->fd, data.data(), count);
    if (n < 0) return err_access_denied;
    done = uint16_t(n);
    return err_none;
}

bool kernel::file_call(regs& r) {
    auto fail = [&](int err) {
        if (err) {
            r.ax = uint16_t(err);
            r.set_carry(true);
        }
    };
    std::string path, host;
    switch (r.ah) {
    case 0x0E:
        r.al = 3;  // drives A: to C:; only C: is there
        return true;
    case 0x19:
        r.al = 2;
        return true;
    case 0x1A:
        dta_seg_ = r.ds;
        dta_off_ = r.dx;
        return true;
    case 0x2F:
        r.es = dta_seg_;
        r.bx = dta_off_;
        return true;
    case 0x36: {
        uint64_t clusters = c.free_bytes() / 4096;
        r.ax = 8;
        r.bx = uint16_t(clusters > 0xFFFF ? 0xFFFF : clusters);
        r.cx = 512;
        r.dx = 0xFFFF;
        return true;
    }
    case 0x39:
    case 0x3A:
    case 0x3B: {
        int err = resolve(far_ptr{r.ds, r.dx}.linear(), path);
        if (!err && r.ah == 0x3B) {
            if (c.is_directory(path)) cwd = path;
            else err = err_path_not_found;
        } else if (!err) {
            if (cfg_.read_only && (err = write_protect(path.c_str()))) {
                fail(err);
                return true;
            }
            err = c.host_path(path, r.ah == 0x3A, host);
            if (r.ah == 0x3A && !err) {
                if (!c.is_directory(path)) err = err_path_not_found;
                else if (cwd == path || cwd.starts_with(path + "\\")) err = err_current_directory;
            }
            if (err == err_file_not_found) err = err_path_not_found;  // no such directory
            if (!err) {
                disk_access(true);
                int rc = r.ah == 0x39 ? ::mkdir(host.c_str(), 0755) : ::rmdir(host.c_str());
                if (rc != 0) err = err_access_denied;
            }
        }
        fail(err);
        return true;
    }
    case 0x3C:
    case 0x5B: {
        uint16_t h = 0;
        int err = resolve(far_ptr{r.ds, r.dx}.linear(), path);
        if (!err && r.ah == 0x5B && c.host_path(path, true, host) == err_none) err = 0x50;  // file exists
        if (!err) err = open_handle(path, 2, true, uint8_t(r.cx), h);
        if (!err) r.ax = h;
        fail(err);
        return true;
    }
    case 0x3D: {
        uint16_t h = 0;
        int err = resolve(far_ptr{r.ds, r.dx}.linear(), path);
        if (!err) err = open_handle(path, r.al, false, 0, h);
        if (!err) r.ax = h;
        fail(err);
        return true;
    }
    case 0x3E:
        fail(close_handle(r.bx));
        return true;
    case 0x3F:
    case 0x40: {
        uint16_t done = 0;
        int err = r.ah == 0x3F ? read_handle(r.bx, far_ptr{r.ds, r.dx}, r.cx, done)
                               : write_handle(r.bx, far_ptr{r.ds, r.dx}, r.cx, done);
        if (!err) r.ax = done;
        fail(err);
        return true;
    }
    case 0x41: {
        int err = resolve(far_ptr{r.ds, r.dx}.linear(), path);
        if (!err) err = c.host_path(path, true, host);
        struct stat st {};
        if (!err && ::stat(host.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)))
            err = err_access_denied;
        if (!err && cfg_.read_only) err = write_protect(path.c_str());
        if (!err) {
            disk_access(true);
            if (::unlink(host.c_str()) != 0) err = err_access_denied;
        }
        fail(err);
        return true;
    }
    case 0x42: {
        open_file* f = file_of(r.bx);
        if (!f) return fail(err_invalid_handle), true;
        if (f->type != open_file::kind::file) {
            r.ax = r.dx = 0;
            return true;
        }
        int whence = r.al == 0 ? SEEK_SET : r.al == 1 ? SEEK_CUR : SEEK_END;
        off_t off = off_t(int32_t((uint32_t(r.cx) << 16) | r.dx));
        off_t pos = ::lseek(f->fd, off, whence);
        if (pos < 0) return fail(0x19), true;  // seek error
        r.ax = uint16_t(pos);
        r.dx = uint16_t(pos >> 16);
        return true;
    }
    case 0x43: {
        int err = resolve(far_ptr{r.ds, r.dx}.linear(), path);
        if (!err) err = c.host_path(path, true, host);
        struct stat st {};
        if (!err && ::stat(host.c_str(), &st) != 0) err = err_file_not_found;
        if (!err && r.al == 0) {
            r.cx = uint16_t((S_ISDIR(st.st_mode) ? attr_directory : attr_archive) |
                            ((st.st_mode & S_IWUSR) ? 0 : attr_read_only));
        } else if (!err && r.al == 1) {
            if (cfg_.read_only) err = write_protect(path.c_str());
            else {
                mode_t mode = (r.cx & attr_read_only) ? (st.st_mode & ~0222) : (st.st_mode | S_IWUSR);
                if (::chmod(host.c_str(), mode) != 0) err = err_access_denied;
            }
        }
        fail(err);
        return true;
    }
    case 0x44: {
        open_file* f = file_of(r.bx);
        if (r.al <= 1 || r.al == 6 || r.al == 7) {
            if (!f) return fail(err_invalid_handle), true;
        }
        switch (r.al) {
        case 0x00:
            r.dx = f->type == open_file::kind::con   ? 0x80D3
                   : f->type == open_file::kind::nul ? 0x8084
                   : f->type == open_file::kind::prn ? 0xA0C0
                                                     : 0x0002;
            return true;
        case 0x01:
            return true;
        case 0x06:
        case 0x07:
            r.al = 0xFF;
            return true;
        default:
            fail(err_invalid_function);
            return true;
        }
    }
    case 0x45:
    case 0x46: {
        open_file* f = file_of(r.bx);
        if (!f) return fail(err_invalid_handle), true;
        uint8_t idx = m.mem.read8(lin(current_psp_, uint16_t(psp::handles + r.bx)));
        if (r.ah == 0x45) {
            uint16_t h = 0;
            int err = alloc_handle(idx, h);
            if (!err) r.ax = h;
            fail(err);
        } else {
            if (r.cx >= psp::handle_slots) return fail(err_invalid_handle), true;
            // Closing CX first would free the very file BX names.
            if (r.cx == r.bx) return true;
            if (file_of(r.cx)) close_handle(r.cx);
            m.mem.write8(lin(current_psp_, uint16_t(psp::handles + r.cx)), idx);
            f->refs++;
        }
        return true;
    }
    case 0x47: {
        std::string dir = cwd.substr(1);
        m.mem.write_string(far_ptr{r.ds, r.si}.linear(), dir);
        return true;
    }
    case 0x4E:
    case 0x4F: {
        int err = err_none;
        uint32_t dta = far_ptr{dta_seg_, dta_off_}.linear();
        if (r.ah == 0x4E) {
            auto search = std::make_unique<find_state>();
            search->attributes = uint8_t(r.cx);
            search->owner = current_psp_;
            err = resolve(far_ptr{r.ds, r.dx}.linear(), path, true);
            if (!err) {
                size_t cut = path.rfind('\\');
                std::string dir = cut == 0 ? "\\" : path.substr(0, cut);
                err = c.list(dir, path.substr(cut + 1), search->entries);
                if (err == err_file_not_found) err = err_path_not_found;
            }
            finds_[dta] = std::move(search);
        }
        auto it = finds_.find(dta);
        if (!err && it == finds_.end()) err = err_no_more_files;
        while (!err) {
            find_state& search = *it->second;
            if (search.next >= search.entries.size()) {
                err = r.ah == 0x4E ? err_file_not_found : err_no_more_files;
                break;
            }
            const dir_entry& e = search.entries[search.next++];
            uint8_t special = e.attributes & (attr_hidden | attr_system | attr_directory);
            if (special & ~search.attributes) continue;
            m.mem.write8(dta + 21, e.attributes);
            m.mem.write16(dta + 22, e.dos_time);
            m.mem.write16(dta + 24, e.dos_date);
            m.mem.write32(dta + 26, e.size);
            m.mem.fill(dta + 30, 0, 13);
            m.mem.write_string(dta + 30, e.name);
            break;
        }
        if (err) finds_.erase(dta);  // a search that has ended holds nothing more
        fail(err);
        return true;
    }
    case 0x56: {
        std::string to, host_to;
        int err = resolve(far_ptr{r.ds, r.dx}.linear(), path);
        if (!err) err = resolve(far_ptr{r.es, r.di}.linear(), to);
        if (!err) err = c.host_path(path, true, host);
        if (!err && c.host_path(to, true, host_to) == err_none) err = err_access_denied;  // target exists
        if (!err) err = c.host_path(to, false, host_to);
        if (!err && cfg_.read_only) err = write_protect(path.c_str());
        if (!err) {
            disk_access(true);
            if (::rename(host.c_str(), host_to.c_str()) != 0) err = err_access_denied;
        }
        fail(err);
        return true;
    }
    case 0x57: {
        open_file* f = file_of(r.bx);
        if (!f || f->type != open_file::kind::file) return fail(err_invalid_handle), true;
        if (r.al == 0) {
            struct stat st {};
            ::fstat(f->fd, &st);
            to_dos_time(int64_t(st.st_mtime), r.dx, r.cx);
        }
        return true;
    }
    case 0x60: {
        // TRUENAME: the canonical full name, so that two spellings of one file compare equal.
        int err = resolve(far_ptr{r.ds, r.si}.linear(), path, true);
        if (!err) m.mem.write_string(far_ptr{r.es, r.di}.linear(), "C:" + path);
        fail(err);
        return true;
    }
    default:
        return false;
    }
}

}  // namespace pc::dos
