#include "pc/machine/event_queue.h"

#include <algorithm>

namespace pc {

event_id event_queue::schedule(nanoseconds at, std::function<void()> fn, bool idle) {
    event_id id = next_id_++;
    uint32_t slot;
    if (!free_slots_.empty()) {
        slot = free_slots_.back();
        free_slots_.pop_back();
        slots_[slot] = std::move(fn);
    } else {
        slot = uint32_t(slots_.size());
        slots_.push_back(std::move(fn));
    }
    heap_.push_back(entry{at, id, slot, idle});
    std::push_heap(heap_.begin(), heap_.end(), later);
    if (!idle) ++work_count_;
    return id;
}

void event_queue::pop_front() {
    std::pop_heap(heap_.begin(), heap_.end(), later);
    uint32_t slot = heap_.back().slot;
    slots_[slot] = nullptr;
    free_slots_.push_back(slot);
    heap_.pop_back();
}

void event_queue::cancel(event_id id) {
    auto it = std::find_if(heap_.begin(), heap_.end(), [id](const entry& e) { return e.id == id; });
    if (it == heap_.end()) return;  // already run, or never scheduled
    if (!it->idle) --work_count_;
    it->at = 0;  // to the top, then out
    it->id = 0;
    std::make_heap(heap_.begin(), heap_.end(), later);
    pop_front();
}

bool event_queue::pop_due(nanoseconds t, nanoseconds& at, std::function<void()>& fn) {
    if (heap_.empty() || heap_.front().at > t) return false;
    entry& top = heap_.front();
    at = top.at;
    fn = std::move(slots_[top.slot]);
    if (!top.idle) --work_count_;
    pop_front();
    return true;
}

}  // namespace pc
