#include "pc/machine/code_registry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace pc {

code_registry::~code_registry() {
    for (auto& s : slots_) s.h.free();
    destroy_retired();
}

far_ptr code_registry::add_held(code_area& area, held h) {
    if (area.used + stub_size > area.capacity) {
        h.free();
        std::fprintf(stderr, "gwpc: code area at %04X:%04X is full\n", area.base.seg, area.base.off);
        std::abort();
    }
    uint16_t id;
    if (!free_ids_.empty()) {
        id = free_ids_.back();
        free_ids_.pop_back();
    } else {
        id = uint16_t(slots_.size());
        slots_.emplace_back();
        slot_limit_ = uint32_t(slots_.size());
    }
    far_ptr at = area.base + area.used;
    area.used += stub_size;
    auto owner = std::find_if(calls_.begin(), calls_.end(), [&](const auto& c) { return c.first == area.owner; });
    int* calls = owner != calls_.end() ? &owner->second : &calls_.emplace_back(area.owner, 0).second;
    slots_[id] = slot{h, area.owner, calls, at.linear()};
    uint32_t a = at.linear();
    mem_.write8(a, stub_opcode);
    mem_.write16(a + 1, id);
    mem_.write8(a + 3, iret_opcode);
    return at;
}

owner_id code_registry::owner_at(far_ptr at) const {
    const slot* s = find(at);
    return s ? s->owner : 0;
}

int code_registry::calls_into(owner_id owner) const {
    for (auto& c : calls_)
        if (c.first == owner) return c.second;
    return 0;
}

void code_registry::release(owner_id owner) {
    for (size_t id = 1; id < slots_.size(); ++id) {
        slot& s = slots_[id];
        if (s.at && s.owner == owner) {
            if (running_ > 0) retired_.push_back(s.h);
            else s.h.free();
            s = slot{};
            free_ids_.push_back(uint16_t(id));
        }
    }
}

void code_registry::destroy_retired() {
    // A destructor may release more (a handler's captures ending a run): take the
    // list first.
    std::vector<held> gone;
    gone.swap(retired_);
    for (auto& h : gone) h.free();
}

}  // namespace pc
