// Program start and termination, terminate-and-stay-resident, and memory blocks.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "pc/dos/dos.h"
#include "pc/dos/dos_internal.h"

namespace pc::dos {

namespace {
constexpr int err_bad_format = 11;

uint32_t lin(uint16_t seg, uint16_t off) { return far_ptr{seg, off}.linear(); }

// The words of a command tail, as a DOS compiler's startup code splits them.
std::vector<std::string> split_tail(const std::string& tail) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (char ch : tail) {
        if (ch == '"') {
            quoted = !quoted;
            any = true;
        } else if ((ch == ' ' || ch == '\t') && !quoted) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += ch;
            any = true;
        }
    }
    if (any) words.push_back(word);
    return words;
}

bool read_small_file(const std::string& host, std::string& out) {
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[512];
    ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    if (n < 0) return false;
    out.assign(buf, size_t(n));
    return true;
}
}  // namespace

run* kernel::run_at(uint16_t psp_seg) {
    for (auto& r : runs_)
        if (r->psp == psp_seg) return r.get();
    return nullptr;
}

run* kernel::running() { return m.running() ? run_at(uint16_t(m.running())) : nullptr; }

uint16_t kernel::build_environment(uint16_t parent_env, const std::string& path, int& error) {
    std::string strings;
    if (parent_env) {
        uint32_t a = lin(parent_env, 0);
        for (uint32_t i = 0; i < 0x8000; ++i) {
            uint8_t ch = m.mem.read8(a + i);
            if (ch == 0 && (strings.empty() || strings.back() == 0)) break;
            strings += char(ch);
        }
    } else {
        strings = std::string("COMSPEC=C:\\COMMAND.COM") + '\0' + "PATH=" + '\0' + "PROMPT=$P$G" + '\0';
    }
    std::string block = strings + '\0' + std::string("\x01\x00", 2) + path + '\0';
    // Room for the shell's PATH and SET to grow into.
    uint16_t paras = uint16_t(std::max<size_t>((block.size() + 15) / 16, parent_env ? 1 : 32));
    uint16_t largest;
    uint16_t seg = arena.allocate(paras, 0x0008, error, largest);
    if (!seg) return 0;
    m.mem.fill(lin(seg, 0), 0, size_t(paras) * 16);
    m.mem.write_block(lin(seg, 0), block.data(), block.size());
    return seg;
}

int kernel::exec(const std::string& dos_path, const std::string& tail, int& error) {
    return start(dos_path, tail, false, error);
}

int kernel::exec_shell(const std::string& dos_path, const std::string& tail, int& error) {
    return start(dos_path, tail, true, error);
}

int kernel::start(const std::string& dos_path, const std::string& tail, bool shell, int& error) {
    std::string canonical, host, contents, name;
    error = c.canonical(dos_path, cwd, canonical);
    if (!error) error = c.host_path(canonical, true, host);
    if (error) return -1;
    if (!read_small_file(host, contents)) {
        error = err_access_denied;
        return -1;
    }
    const program_info* info = parse_stub(contents, name) ? programs_.find(name) : nullptr;
    if (!info) {
        error = err_bad_format;
        return -1;
    }
    std::string full_path = "C:" + canonical;
    uint16_t parent = shell ? 0 : current_psp_;
    uint16_t env = build_environment(parent ? m.mem.read16(lin(parent, psp::environment)) : 0, full_path, error);
    if (!env) return -1;
    uint16_t paras = std::max(info->image_paragraphs, min_image_paragraphs);
    uint16_t largest;
    uint16_t seg = arena.allocate(paras, 0x0008, error, largest);
    if (!seg) {
        arena.release(env);
        return -1;
    }
    std::string short_name = canonical.substr(canonical.rfind('\\') + 1);
    short_name = short_name.substr(0, short_name.find('.'));
    arena.set_owner(seg, seg, short_name.c_str());
    arena.set_owner(env, seg);

    // The PSP.
    uint32_t p = lin(seg, 0);
    m.mem.fill(p, 0, 0x100);
    m.mem.write16(p + psp::int20, 0x20CD);
    m.mem.write16(p + psp::memory_top, uint16_t(seg + paras));
    m.mem.write_far(p + psp::terminate_vector, m.get_vector(0x22));
    m.mem.write_far(p + psp::break_vector, m.get_vector(0x23));
    m.mem.write_far(p + psp::critical_vector, m.get_vector(0x24));
    m.mem.write16(p + psp::parent, parent ? parent : seg);
    inherit_handles(parent, seg);
    m.mem.write16(p + psp::environment, env);
    m.mem.write16(p + psp::handle_count, psp::handle_slots);
    m.mem.write_far(p + psp::handle_table, far_ptr{seg, psp::handles});
    m.mem.write8(p + 0x50, 0xCD);
    m.mem.write8(p + 0x51, 0x21);
    m.mem.write8(p + 0x52, 0xCB);
    std::string t = tail.substr(0, 126);
    m.mem.write8(p + psp::tail, uint8_t(t.size()));
    m.mem.write_block(p + psp::tail + 1, t.data(), t.size());
    m.mem.write8(p + psp::tail + 1 + uint32_t(t.size()), '\r');

    auto owned = std::make_unique<run>();
    run& r = *owned;
    r.psp = seg;
    r.parent = parent;
    r.path = full_path;
    r.code = code_area{far_ptr{seg, stub_area_offset}, stub_area_size, 0, seg};
    r.image_paragraphs = paras;
    r.prog = info->make();
    runs_.push_back(std::move(owned));

    std::vector<std::string> words = split_tail(t);
    std::vector<std::string> args{full_path};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    uint16_t saved_dta_seg = dta_seg_, saved_dta_off = dta_off_;
    uint16_t saved_psp = current_psp_;
    current_psp_ = seg;
    dta_seg_ = seg;
    dta_off_ = 0x80;

    // The child is not inside DOS while it runs, though its EXEC call is.
    far_ptr busy{dos_data_segment, in_dos_offset};
    uint8_t saved_busy = m.mem.read8(busy);
    m.mem.write8(busy, 0);
    program_exit how{};
    {
        machine::running_as as(m, seg);
        try {
            how.status = uint8_t(r.prog->main(int(args.size()), argv.data()));
        } catch (const program_exit& e) {
            how = e;
        }
        try {
            // Ended by Ctrl-C or a critical-error abort, the program's own exit code
            // never runs: what its runtime still buffers is lost, as on DOS, and a
            // failing device is not asked about a second time.
            // By index: a library's exit work may start another library's extension.
            if (how.how == 0 || how.how == 3)
                for (size_t i = 0; i < r.extensions.size(); ++i) r.extensions[i]->at_exit();
        } catch (const program_exit&) {
            // An abort while the last buffers were written: the program ends anyway.
        }
    }
    m.mem.write8(busy, saved_busy);

    terminate(r, how);
    current_psp_ = saved_psp;
    dta_seg_ = saved_dta_seg;
    dta_off_ = saved_dta_off;
    error = err_none;
    return how.status;
}

void kernel::terminate(run& r, const program_exit& how) {
    uint32_t p = lin(r.psp, 0);
    m.set_vector(0x22, m.mem.read_far(p + psp::terminate_vector));
    m.set_vector(0x23, m.mem.read_far(p + psp::break_vector));
    m.set_vector(0x24, m.mem.read_far(p + psp::critical_vector));
    last_exit_code = (how.how << 8) | how.status;
    if (how.how == 3) {
        // Its code must stay where the vectors point, so the stubs are always kept.
        uint16_t keep = std::max<uint16_t>(how.keep_paragraphs, (stub_area_offset + stub_area_size) / 16);
        uint16_t largest;
        arena.resize(r.psp, keep, largest);
        r.resident = true;
        return;
    }
    uint16_t seg = r.psp;
    std::erase_if(finds_, [seg](const auto& f) { return f.second->owner == seg; });
    close_all(seg);
    arena.release_all(seg);
    retire(seg);
}

void kernel::retire(uint16_t psp_seg) {
    auto it = std::find_if(runs_.begin(), runs_.end(), [&](auto& r) { return r->psp == psp_seg; });
    if (it == runs_.end()) return;
    retiring_.push_back(std::move(*it));
    runs_.erase(it);
    reap();
}

void kernel::reap() {
    // A run's object goes only when none of its code is running any more.
    for (size_t i = 0; i < retiring_.size();) {
        uint16_t seg = retiring_[i]->psp;
        if (m.calls_into(seg) == 0 && m.running() != seg) {
            m.code.release(seg);
            retiring_.erase(retiring_.begin() + long(i));
        } else {
            ++i;
        }
    }
}

bool kernel::memory_call(regs& r) {
    int err = err_none;
    uint16_t largest = 0;
    switch (r.ah) {
    case 0x48: {
        uint16_t seg = arena.allocate(r.bx, current_psp_, err, largest);
        if (seg) r.ax = seg;
        else r.bx = largest;
        break;
    }
    case 0x49: {
        err = arena.release(r.es);
        // Freeing a resident program's own block ends it.
        if (!err) {
            run* res = run_at(r.es);
            if (res && res->resident) retire(r.es);
        }
        break;
    }
    case 0x4A:
        err = arena.resize(r.es, r.bx, largest);
        if (err) r.bx = largest;
        break;
    default:
        return false;
    }
    if (err) {
        r.ax = uint16_t(err);
        r.set_carry(true);
    }
    return true;
}

bool kernel::process_call(regs& r) {
    switch (r.ah) {
    case 0x00:
        throw program_exit{0, 0, 0};
    case 0x31:
        throw program_exit{r.al, 3, r.dx};
    case 0x4C:
        throw program_exit{r.al, 0, 0};
    case 0x4D:
        r.ax = uint16_t(last_exit_code);
        return true;
    case 0x50:
        current_psp_ = r.bx;
        return true;
    case 0x51:
    case 0x62:
        r.bx = current_psp_;
        return true;
    case 0x4B: {
        if (r.al != 0) {
            r.ax = err_invalid_function;
            r.set_carry(true);
            return true;
        }
        std::string path = m.mem.read_string(far_ptr{r.ds, r.dx}.linear(), 128);
        far_ptr tail_at = m.mem.read_far(far_ptr{r.es, uint16_t(r.bx + 2)}.linear());
        uint8_t len = m.mem.read8(tail_at);
        std::string tail(len, 0);
        m.mem.read_block((tail_at + 1).linear(), tail.data(), len);
        int error = 0;
        exec(path, tail, error);
        if (error) {
            r.ax = uint16_t(error);
            r.set_carry(true);
        }
        return true;
    }
    default:
        return false;
    }
}

}  // namespace pc::dos
