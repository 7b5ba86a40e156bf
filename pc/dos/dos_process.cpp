// Program start and termination, terminate-and-stay-resident, and memory blocks.
#include <algorithm>

#include "pc/dos/dos.h"
#include "pc/dos/dos_internal.h"

namespace pc::dos {

namespace {
// A program file is a stub that names its program; anything longer is no program.
constexpr size_t stub_size_max = 512;
// The 8259's interrupt mask register, and the vector of IRQ 0.
constexpr uint16_t pic_mask_port = 0x21;
constexpr int irq_base = 0x08;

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
}  // namespace

run* kernel::run_at(uint16_t psp_seg) {
    for (auto& r : runs_)
        if (r->psp == psp_seg) return r.get();
    return nullptr;
}

run* kernel::running() { return machine_.running() ? run_at(uint16_t(machine_.running())) : nullptr; }

uint16_t kernel::build_environment(uint16_t parent_env, const std::string& path, int& error) {
    std::string strings;
    if (parent_env) {
        uint32_t a = lin(parent_env, 0);
        for (uint32_t i = 0; i < 0x8000; ++i) {
            uint8_t ch = machine_.mem.read8(a + i);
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
    machine_.mem.fill(lin(seg, 0), 0, size_t(paras) * 16);
    machine_.mem.write_block(lin(seg, 0), block.data(), block.size());
    return seg;
}

int kernel::exec(const std::string& dos_path, const std::string& tail, int& error) {
    return start(dos_path, tail, false, error);
}

int kernel::exec_shell(const std::string& dos_path, const std::string& tail, int& error) {
    return start(dos_path, tail, true, error);
}

int kernel::start(const std::string& dos_path, const std::string& tail, bool shell, int& error) {
    std::string canonical, contents, name;
    error = drive_.canonical(dos_path, cwd_, canonical);
    if (!error) error = drive_.read_start(canonical, stub_size_max, contents);
    if (error) return -1;
    const program_info* info = parse_stub(contents, name) ? programs_.find(name) : nullptr;
    if (!info) {
        error = err_bad_format;
        return -1;
    }
    std::string full_path = "C:" + canonical;
    uint16_t parent = shell ? 0 : current_psp_;
    uint16_t env = build_environment(parent ? machine_.mem.read16(lin(parent, psp::environment)) : 0, full_path, error);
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
    machine_.mem.fill(p, 0, psp::size);
    machine_.mem.write16(p + psp::int20, 0x20CD);
    machine_.mem.write16(p + psp::memory_top, uint16_t(seg + paras));
    machine_.mem.write_far(p + psp::terminate_vector, machine_.get_vector(0x22));
    machine_.mem.write_far(p + psp::break_vector, machine_.get_vector(0x23));
    machine_.mem.write_far(p + psp::critical_vector, machine_.get_vector(0x24));
    machine_.mem.write16(p + psp::parent, parent ? parent : seg);
    inherit_handles(parent, seg);
    machine_.mem.write16(p + psp::environment, env);
    machine_.mem.write16(p + psp::handle_count, psp::handle_slots);
    machine_.mem.write_far(p + psp::handle_table, far_ptr{seg, psp::handles});
    machine_.mem.write16(p + psp::dos_call, 0x21CD);
    machine_.mem.write8(p + psp::dos_call + 2, 0xCB);
    std::string t = tail.substr(0, psp::tail_max);
    machine_.mem.write8(p + psp::tail, uint8_t(t.size()));
    machine_.mem.write_block(p + psp::tail + 1, t.data(), t.size());
    machine_.mem.write8(p + psp::tail + 1 + uint32_t(t.size()), '\r');

    auto owned = std::make_unique<run>();
    run& r = *owned;
    r.psp = seg;
    r.parent = parent;
    r.path = full_path;
    r.code = code_area{far_ptr{seg, stub_area_offset}, stub_area_size, 0, seg};
    r.image_paragraphs = paras;
    r.prog = info->make();
    for (int v = 0; v < 256; ++v) r.vectors_at_start.push_back(machine_.get_vector(uint8_t(v)));
    r.irq_mask_at_start = machine_.in(pic_mask_port);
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
    dta_off_ = psp::default_dta;

    // The child is not inside DOS while it runs, though its EXEC call is.
    far_ptr busy{dos_data_segment, in_dos_offset};
    uint8_t saved_busy = machine_.mem.read8(busy);
    machine_.mem.write8(busy, 0);
    program_exit how{};
    {
        machine::running_as as(machine_, seg);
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
            if (how.how == termination::normal || how.how == termination::stays_resident)
                for (size_t i = 0; i < r.extensions.size(); ++i) r.extensions[i]->at_exit();
        } catch (const program_exit&) {
            // An abort while the last buffers were written: the program ends anyway.
        }
    }
    machine_.mem.write8(busy, saved_busy);

    terminate(r, how);
    current_psp_ = saved_psp;
    dta_seg_ = saved_dta_seg;
    dta_off_ = saved_dta_off;
    error = err_none;
    return how.status;
}

void kernel::terminate(run& r, const program_exit& how) {
    uint32_t p = lin(r.psp, 0);
    machine_.set_vector(0x22, machine_.mem.read_far(p + psp::terminate_vector));
    machine_.set_vector(0x23, machine_.mem.read_far(p + psp::break_vector));
    machine_.set_vector(0x24, machine_.mem.read_far(p + psp::critical_vector));
    last_exit_code_ = (int(how.how) << 8) | how.status;
    if (how.how == termination::stays_resident) {
        // Its code must stay where the vectors point, so the stubs are always kept.
        uint16_t keep = std::max<uint16_t>(how.keep_paragraphs, (stub_area_offset + stub_area_size) / 16);
        uint16_t largest;
        arena.resize(r.psp, keep, largest);
        r.resident = true;
        return;
    }
    unhook(r);
    uint16_t seg = r.psp;
    std::erase_if(finds_, [seg](const auto& f) { return f.second->owner == seg; });
    close_all(seg);
    arena.release_all(seg);
    retire(seg);
}

void kernel::unhook(run& r) {
    // A program ended by Ctrl-C or an abort at the critical-error prompt (or one
    // that forgot) may leave its timer or port hooks standing; its memory is freed
    // now, so the next tick would jump to where there is no code. Each such vector
    // gets back what it held when the program started; a hardware interrupt's mask
    // bit too, so a device the program left running is not answered by a stranger.
    uint32_t from = lin(r.psp, 0), to = from + uint32_t(r.image_paragraphs) * 16;
    uint8_t mask = machine_.in(pic_mask_port), mask_was = mask;
    for (int v = 0; v < 256; ++v) {
        if (v >= 0x22 && v <= 0x24) continue;  // these come back from the PSP
        far_ptr now = machine_.get_vector(uint8_t(v));
        bool ours = (now.linear() >= from && now.linear() < to) || machine_.code.owner_at(now) == r.psp;
        if (!ours || size_t(v) >= r.vectors_at_start.size()) continue;
        machine_.set_vector(uint8_t(v), r.vectors_at_start[size_t(v)]);
        if (v >= irq_base && v < irq_base + 8) {
            uint8_t bit = uint8_t(1u << (v - irq_base));
            mask = uint8_t((mask & ~bit) | (r.irq_mask_at_start & bit));
        }
    }
    if (mask != mask_was) machine_.out(pic_mask_port, mask);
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
        if (machine_.calls_into(seg) == 0 && machine_.running() != seg) {
            machine_.code.release(seg);
            retiring_.erase(retiring_.begin() + long(i));
        } else {
            ++i;
        }
    }
}

void kernel::allocate_call(regs& r) {
    int err = err_none;
    uint16_t largest = 0;
    uint16_t seg = arena.allocate(r.bx, current_psp_, err, largest);
    if (seg) r.ax = seg;
    else r.bx = largest;
    set_error(r, err);
}

void kernel::free_call(regs& r) {
    int err = arena.release(r.es);
    // Freeing a resident program's own block ends it.
    if (!err) {
        run* res = run_at(r.es);
        if (res && res->resident) retire(r.es);
    }
    set_error(r, err);
}

void kernel::resize_call(regs& r) {
    uint16_t largest = 0;
    int err = arena.resize(r.es, r.bx, largest);
    if (err) r.bx = largest;
    set_error(r, err);
}

void kernel::terminate_call(regs&) { throw program_exit{0, termination::normal, 0}; }

void kernel::keep_call(regs& r) { throw program_exit{r.al, termination::stays_resident, r.dx}; }

void kernel::exit_call(regs& r) { throw program_exit{r.al, termination::normal, 0}; }

void kernel::exit_code_call(regs& r) { r.ax = uint16_t(last_exit_code_); }

void kernel::set_psp_call(regs& r) { current_psp_ = r.bx; }

void kernel::get_psp_call(regs& r) { r.bx = current_psp_; }

void kernel::exec_call(regs& r) {
    if (r.al != 0) return set_error(r, err_invalid_function);  // only load and run
    std::string path = machine_.mem.read_string(far_ptr{r.ds, r.dx}.linear(), 128);
    far_ptr tail_at = machine_.mem.read_far(far_ptr{r.es, uint16_t(r.bx + 2)}.linear());
    uint8_t len = machine_.mem.read8(tail_at);
    std::string tail(len, 0);
    machine_.mem.read_block((tail_at + 1).linear(), tail.data(), len);
    int error = 0;
    exec(path, tail, error);
    set_error(r, error);
}

}  // namespace pc::dos
