#include "pc/machine/event_queue.h"

#include <algorithm>

namespace pc {

event_queue::~event_queue() {
    for (auto& e : pending_) slot_at(e.slot).clear();
}

uint32_t event_queue::take_slot() {
    if (!free_slots_.empty()) {
        uint32_t s = free_slots_.back();
        free_slots_.pop_back();
        return s;
    }
    if (slot_count_ % block_size == 0) blocks_.push_back(std::make_unique<slot[]>(block_size));
    return slot_count_++;
}

void event_queue::free_slot(uint32_t s) {
    slot_at(s).clear();
    free_slots_.push_back(s);
}

event_id event_queue::push(nanoseconds at, uint32_t s, bool idle) {
    event_id id = next_id_++;
    entry e{at, id, s, idle};
    auto pos = pending_.begin();
    while (pos != pending_.end() && later(*pos, e)) ++pos;
    pending_.insert(pos, e);
    if (!idle) ++work_count_;
    return id;
}

uint32_t event_queue::pop_front() {
    const entry& e = pending_.back();
    at_popped_ = e.at;
    if (!e.idle) --work_count_;
    uint32_t s = e.slot;
    pending_.pop_back();
    return s;
}

void event_queue::cancel(event_id id) {
    auto it = std::find_if(pending_.begin(), pending_.end(), [id](const entry& e) { return e.id == id; });
    if (it == pending_.end()) return;  // already run, or never scheduled
    if (!it->idle) --work_count_;
    uint32_t s = it->slot;
    pending_.erase(it);
    free_slot(s);
}

}  // namespace pc
