// Program termination, terminate-and-stay-resident, the runs DOS keeps, and memory blocks.
#include <algorithm>

#include "pc/dos/dos.h"
#include "pc/dos/dos_internal.h"

namespace pc::dos {

namespace {
// The vector of IRQ 0.
constexpr int irq_base = 0x08;
}  // namespace

run* kernel::run_at(uint16_t psp_seg) {
    for (auto& r : runs_)
        if (r->psp == psp_seg) return r.get();
    return nullptr;
}

run* kernel::running() { return machine_.running() ? run_at(uint16_t(machine_.running())) : nullptr; }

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
